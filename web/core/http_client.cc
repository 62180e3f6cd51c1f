/*
 * Sends one HTTP request to the API over a loopback connection and splits the answer into status,
 * head and body. quor_http_do picks the base address and time limit, has quor_http_request_text
 * build the request, exchanges it and passes the raw bytes to quor_http_parse. Its result says
 * whether a readable answer came back, not whether the API succeeded: a 404 or 500 still returns
 * true, so callers must check the status.
 */
#include "web/core/http_client.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>

#include "common/version.h"
#include "web/core/config.h"

namespace quor::web {

namespace {

constexpr std::string_view kDefaultBase = "http://127.0.0.1:8153";
constexpr int kDefaultTimeout = 15;
// The blank line that ends the head must lie within this many bytes, or the answer is rejected;
// the body may be longer.
constexpr std::size_t kHeadMax = 65536;

}  // namespace

std::string quor_http_request_text(std::string_view method, std::string_view path, const LoopbackTarget& target,
                                   const std::vector<std::string>& headers, std::optional<std::string_view> body) {
  std::string out;
  out += method.empty() ? "GET" : method;
  out += ' ';
  out += path.empty() ? "/" : path;
  // HTTP/1.0 with "Connection: close" lets the end of the connection mark the end of the body, and
  // keeps chunked encoding out of the answer.
  out += " HTTP/1.0\r\nHost: " + target.host + ":" + std::to_string(target.port) +
         "\r\nConnection: close\r\nUser-Agent: dravel-quor-web/" QUOR_VERSION "\r\nAccept: application/json\r\n";
  for (const auto& h : headers) out += h + "\r\n";
  // An empty body is not the same as none: it still sends "Content-Length: 0".
  if (body) {
    out += "Content-Length: " + std::to_string(static_cast<std::uint32_t>(body->size())) + "\r\n\r\n";
    out += *body;
  } else {
    out += "\r\n";
  }
  return out;
}

std::optional<quor_http_resp> quor_http_parse(std::string_view raw) {
  if (raw.size() <= 11 || !raw.starts_with("HTTP/")) return std::nullopt;
  const auto space = raw.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  // Eight bytes after the space, such as "200 OK\r\n", are enough; atoi stops at the first
  // non-digit and gives 0 when there is no number.
  const int status = std::atoi(std::string(raw.substr(space + 1, 8)).c_str());
  if (status == 0) return std::nullopt;
  const std::string_view head = raw.substr(0, kHeadMax);
  const auto lf = head.find("\n\n");
  const auto crlf = head.find("\r\n\r\n");
  std::size_t body_at;
  // Both line-end styles are accepted, and the earlier blank line wins, so one inside the body is
  // not taken for the end of the head.
  if (lf != std::string_view::npos && (crlf == std::string_view::npos || lf < crlf))
    body_at = lf + 2;
  else if (crlf != std::string_view::npos)
    body_at = crlf + 4;
  else
    return std::nullopt;
  return quor_http_resp{status, std::string(raw.substr(body_at)), std::string(raw.substr(0, body_at))};
}

std::optional<std::string> quor_http_header(const quor_http_resp& resp, std::string_view name) {
  std::string_view head = resp.head;
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
  };
  for (auto eol = head.find('\n'); eol != std::string_view::npos; eol = head.find('\n')) {
    head.remove_prefix(eol + 1);  // the status line first, then each header line
    const std::string_view line = head.substr(0, head.find('\n'));
    const auto colon = line.find(':');
    // The colon's position must equal the name's length, so "Content" does not match
    // "Content-Type".
    if (colon == name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0)
      return std::string(trim(line.substr(colon + 1)));
  }
  return std::nullopt;
}

bool quor_http_do(std::string_view base, std::string_view method, std::string_view path,
                  const std::vector<std::string>& headers, std::optional<std::string_view> body, int timeout,
                  quor_http_resp& resp) {
  // Cleared first, so a failed call never leaves an earlier answer behind.
  resp = {};
  std::string base_text(base);
  if (base_text.empty()) {
    const auto configured = quor_config_opt("QUOR_API_URL");
    // An address set to "" switches the API off, while an absent one means the default.
    if (configured && configured->empty()) return false;
    base_text = configured.value_or(std::string(kDefaultBase));
  }
  if (timeout <= 0) timeout = quor_config_int("QUOR_TIMEOUT", kDefaultTimeout);
  if (timeout <= 0) timeout = kDefaultTimeout;  // a socket limit of 0 would mean "wait forever"
  const auto target = loopback_parse_base(base_text);
  if (!target) return false;
  const auto answer = loopback_exchange(*target, quor_http_request_text(method, path, *target, headers, body), timeout,
                                        LoopbackRead::all);
  if (!answer) return false;
  auto parsed = quor_http_parse(*answer);
  if (!parsed) return false;
  resp = std::move(*parsed);
  return true;
}

void quor_http_free(quor_http_resp& resp) { resp = {}; }

}  // namespace quor::web
