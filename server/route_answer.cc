/*
 * Splits the output of a route into status, headers and body. A single pass reads line by line up
 * to the first empty line and gives up with no answer at the first malformed one, so a caller
 * never gets a half-read head. Status and the headers owned by the server are taken out on the
 * way, and what follows the empty line becomes the body unchanged.
 */
#include "server/route_answer.h"

#include <array>
#include <string_view>

#include "common/http_text.h"

using quor::iequals;
using quor::trim_ows;

namespace {

// Headers that belong to the connection or the framing, which the server owns.
constexpr std::array<std::string_view, 8> kServerHeaders = {
    "Connection", "Keep-Alive", "Transfer-Encoding", "Content-Length", "Upgrade", "TE", "Trailer", "Proxy-Connection"};

constexpr std::size_t kMaxAnswerHeaders = 100;

bool is_token_byte(unsigned char c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// "404", "404 Not Found": the code, or none.
std::optional<int> parse_status(std::string_view value) {
  // The fourth byte, if there is one, has to be a space: "404 Not Found" passes, "2000" does not.
  if (value.size() < 3 || (value.size() > 3 && value[3] != ' ')) return std::nullopt;
  int code = 0;
  for (int i = 0; i < 3; ++i) {
    if (value[i] < '0' || value[i] > '9') return std::nullopt;
    code = code * 10 + (value[i] - '0');
  }
  if (code < 200 || code > 599) return std::nullopt;
  return code;
}

}  // namespace

std::optional<RouteAnswer> parse_route_answer(std::string output) {
  RouteAnswer answer;
  bool has_status = false;
  bool has_location = false;
  std::size_t pos = 0;
  while (true) {
    const auto eol = output.find('\n', pos);
    // eol counts from the start of the output, so the limit bounds the whole head and not each
    // line.
    if (eol == std::string::npos || eol > kMaxAnswerHead) return std::nullopt;
    std::string_view line(output.data() + pos, eol - pos);
    pos = eol + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;

    const auto colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
    const auto name = line.substr(0, colon);
    for (unsigned char c : name) {
      if (!is_token_byte(c)) return std::nullopt;
    }
    const auto value = trim_ows(line.substr(colon + 1));
    for (unsigned char c : value) {
      if ((c < 0x20 && c != '\t') || c == 0x7f) return std::nullopt;
    }

    if (iequals(name, "Status")) {
      const auto code = parse_status(value);
      if (!code || has_status) return std::nullopt;
      answer.status = *code;
      has_status = true;
      continue;
    }
    bool server_owned = false;
    for (auto h : kServerHeaders) server_owned = server_owned || iequals(name, h);
    if (server_owned) continue;
    // Dropped headers do not count, as they have been skipped by now; the 101st kept one refuses
    // the answer.
    if (answer.headers.size() == kMaxAnswerHeaders) return std::nullopt;
    has_location = has_location || iequals(name, "Location");
    answer.headers.emplace_back(name, value);
  }
  // Decided only after the loop, because Status may come after Location.
  if (has_location && !has_status) answer.status = 302;
  // The line views point into output, so it may change only now that the headers are stored as
  // strings of their own.
  output.erase(0, pos);
  answer.body = std::move(output);
  return answer;
}
