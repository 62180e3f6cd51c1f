#include "api/core/upstream.h"

#include <strings.h>

#include <new>

#include "api/core/config.h"
#include "api/core/curl_loader.h"

namespace quor::api {

namespace {

constexpr std::size_t METHOD_MAX = 16;        // units, with the terminator
constexpr std::size_t CONTENT_TYPE_MAX = 127;
constexpr std::size_t BODY_START = 65536;

// UTF-16 code units that `text` takes (a 4-byte UTF-8 sequence takes two).
std::size_t utf16_units(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u & 0xC0) != 0x80) ++n;
    if (u >= 0xF0) ++n;
  }
  return n;
}

// Only absolute http and https URLs are requested; anything else cannot be split into
// scheme, host and path and gives no reply.
bool is_http_url(std::string_view url) {
  const auto starts = [url](std::string_view scheme) {
    return url.size() >= scheme.size() && ::strncasecmp(url.data(), scheme.data(), scheme.size()) == 0;
  };
  return starts("http://") || starts("https://");
}

// The caller's content type, kept to one header line.
std::string content_type_line(std::string_view content_type) {
  if (content_type.empty()) content_type = "application/json";
  content_type = content_type.substr(0, content_type.find_first_of("\r\n"));
  return "Content-Type: " + std::string(content_type.substr(0, CONTENT_TYPE_MAX));
}

struct BodySink {
  std::string body;
  bool out_of_memory = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t n = size * count;
  try {
    if (sink->body.capacity() < BODY_START) sink->body.reserve(BODY_START);
    sink->body.append(data, n);
  } catch (const std::bad_alloc&) {
    sink->out_of_memory = true;
    return 0;  // ends the transfer
  }
  return n;
}

QuorHttpReply http_req(std::string_view method, std::string_view url, std::optional<std::string_view> body,
                       std::string_view content_type, int seconds) {
  QuorHttpReply reply;
  if (method.empty()) method = "GET";
  const long limit = quor_http_timeout(seconds);
  if (utf16_units(url) >= QUOR_URL_MAX || utf16_units(method) >= METHOD_MAX || !is_http_url(url)) return reply;
  if (url.find('\0') != std::string_view::npos) return reply;

  const QuorCurl* curl = quor_curl();
  if (!curl) return reply;
  QuorCurlEasy h(curl->easy_init());
  if (!h) return reply;

  const std::string url_text(url);
  const std::string method_text(method);
  auto set = curl->easy_setopt;
  set(h.get(), CURLOPT_URL, url_text.c_str());
  set(h.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  set(h.get(), CURLOPT_USERAGENT, QUOR_USER_AGENT.data());  // a NUL-terminated literal
  set(h.get(), CURLOPT_NOSIGNAL, 1L);
  set(h.get(), CURLOPT_FOLLOWLOCATION, 0L);
  set(h.get(), CURLOPT_CONNECTTIMEOUT, limit);
  // A transfer that moves less than a byte a second for the whole limit is given up.
  set(h.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(h.get(), CURLOPT_LOW_SPEED_TIME, limit);

  QuorCurlList headers(curl->slist_append(nullptr, "Accept: application/json"));
  if (!headers) return reply;
  auto add_header = [&](const std::string& line) {
    return curl->slist_append(headers.get(), line.c_str()) != nullptr;
  };
  if (!add_header("Expect:")) return reply;  // no "100-continue" round trip
  if (body) {
    if (!add_header(content_type_line(content_type))) return reply;
    set(h.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    set(h.get(), CURLOPT_POSTFIELDS, body->data());
    if (method_text != "POST") set(h.get(), CURLOPT_CUSTOMREQUEST, method_text.c_str());
  } else if (method_text == "HEAD") {
    set(h.get(), CURLOPT_NOBODY, 1L);
  } else if (method_text == "POST") {
    // An empty POST goes out with Content-Length 0 and without curl's form content type.
    if (!add_header("Content-Type:")) return reply;
    set(h.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    set(h.get(), CURLOPT_POSTFIELDS, "");
  } else if (method_text != "GET") {
    set(h.get(), CURLOPT_CUSTOMREQUEST, method_text.c_str());
  }
  set(h.get(), CURLOPT_HTTPHEADER, headers.get());

  BodySink sink;
  set(h.get(), CURLOPT_WRITEFUNCTION, &on_body);
  set(h.get(), CURLOPT_WRITEDATA, &sink);

  const CURLcode rc = curl->easy_perform(h.get());
  if (rc != CURLE_OK) {
    // A reply whose body could not be held keeps its status; anything else that cut the
    // exchange short (before or during the body) counts as no reply at all.
    if (sink.out_of_memory) {
      long code = 0;
      curl->easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &code);
      reply.status = static_cast<int>(code);
    }
    return reply;
  }
  long code = 0;
  curl->easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &code);
  if (code <= 0) return reply;
  reply.status = static_cast<int>(code);
  reply.body = std::move(sink.body);
  return reply;
}

}  // namespace

std::string quor_dpimdb_base() {
  if (auto url = quor_config("QUOR_DPIMDB_URL")) return std::move(*url);
  return quor_config("QUOR_DPIMDB_BASE", QUOR_DPIMDB_DEFAULT);
}

int quor_http_timeout(int seconds) {
  if (seconds > 0) return seconds;
  const int setting = quor_config_int("QUOR_TIMEOUT", QUOR_TIMEOUT_DEFAULT);
  return setting > 0 ? setting : QUOR_TIMEOUT_DEFAULT;
}

std::string join_url(std::string_view base, std::string_view path) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  std::string url(base);
  if (!path.empty()) {
    if (path.front() != '/') url += '/';
    url += path;
  }
  if (url.size() > QUOR_URL_MAX - 1) url.resize(QUOR_URL_MAX - 1);
  return url;
}

QuorHttpReply quor_http_request(std::string_view method, std::string_view url,
                                std::optional<std::string_view> body, std::string_view content_type,
                                int seconds) {
  return http_req(method, url, body, content_type, seconds);
}

QuorHttpReply quor_http_get(std::string_view path, int seconds) {
  return http_req("GET", join_url(quor_dpimdb_base(), path), std::nullopt, {}, seconds);
}

QuorHttpReply quor_upstream(std::string_view path) { return quor_http_get(path, 0); }

QuorHttpReply quor_http_get_url(std::string_view url, int seconds) {
  return http_req("GET", url, std::nullopt, {}, seconds);
}

QuorHttpReply quor_upstream_url(std::string_view url) { return quor_http_get_url(url, 0); }

QuorHttpReply quor_http_post(std::string_view path, std::optional<std::string_view> body,
                             std::string_view content_type, int seconds) {
  return http_req("POST", join_url(quor_dpimdb_base(), path), body, content_type, seconds);
}

}  // namespace quor::api
