#include "api/core/upstream.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include "api/core/config.h"
#include "api/core/curl_loader.h"
#include "common/utf8.h"

namespace quor::api {

namespace {

constexpr std::size_t METHOD_MAX = 16;  // units, with the terminator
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

using Clock = std::chrono::steady_clock;

// When this process started, near enough: static initialisation runs before main.
const Clock::time_point g_started = Clock::now();
// A budget set by quor_route_budget_restart, as a steady-clock count; 0: none.
std::atomic<Clock::rep> g_restarted_deadline{0};
// Milliseconds held back by the live QuorBudgetReserve scopes.
std::atomic<long long> g_reserved_ms{0};

bool in_route_process() {
  const char* gateway = std::getenv("GATEWAY_INTERFACE");
  return gateway && *gateway;
}

// The instant by which every upstream call of this process must be over, if any.
std::optional<Clock::time_point> budget_deadline() {
  if (const Clock::rep restarted = g_restarted_deadline.load(); restarted != 0)
    return Clock::time_point(Clock::duration(restarted));
  if (!in_route_process()) return std::nullopt;
  return g_started + std::chrono::seconds(quor_route_budget());
}

struct BodySink {
  std::string body;
  std::size_t max = 0;
  bool out_of_memory = false;
  bool too_large = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t n = size * count;
  if (n > sink->max - std::min(sink->max, sink->body.size())) {
    sink->too_large = true;
    return 0;  // ends the transfer
  }
  try {
    if (sink->body.capacity() < BODY_START) sink->body.reserve(BODY_START);
    sink->body.append(data, n);
  } catch (const std::bad_alloc&) {
    sink->out_of_memory = true;
    return 0;  // ends the transfer
  }
  return n;
}

// How long the whole exchange may take: within the limit and within what is left of the
// route's budget; none when the budget is spent.
std::optional<long long> exchange_ms(long limit) {
  long long total_ms = limit * 1000LL;
  if (const auto left = quor_budget_left_ms()) {
    if (*left <= 0) return std::nullopt;
    total_ms = std::min<long long>(total_ms, *left);
  }
  return total_ms;
}

// Whether a request can go out as asked: an absolute http(s) URL and a method that fit.
bool request_fits(std::string_view method, std::string_view url) {
  if (utf16_units(url) >= QUOR_URL_MAX || utf16_units(method) >= METHOD_MAX || !is_http_url(url)) return false;
  return url.find('\0') == std::string_view::npos;
}

// The address, the protocols, the user agent and the time limits of the transfer.
void set_transfer_options(const QuorCurl& curl, CURL* h, const std::string& url, long long total_ms, long limit) {
  auto set = curl.easy_setopt;
  set(h, CURLOPT_URL, url.c_str());
  set(h, CURLOPT_PROTOCOLS_STR, "http,https");
  set(h, CURLOPT_USERAGENT, QUOR_USER_AGENT.data());  // a NUL-terminated literal
  set(h, CURLOPT_NOSIGNAL, 1L);
  set(h, CURLOPT_FOLLOWLOCATION, 0L);
  set(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(total_ms));
  set(h, CURLOPT_TIMEOUT_MS, static_cast<long>(total_ms));
  // A transfer that moves less than a byte a second for the whole limit is given up.
  set(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(h, CURLOPT_LOW_SPEED_TIME, limit);
}

// The method, the body and the header lines that go with them, added to `headers`; false
// when a header line cannot be added.
bool set_method_and_body(const QuorCurl& curl, CURL* h, curl_slist* headers, const std::string& method,
                         std::optional<std::string_view> body, std::string_view content_type) {
  auto set = curl.easy_setopt;
  auto add_header = [&](const std::string& line) { return curl.slist_append(headers, line.c_str()) != nullptr; };
  if (!add_header("Expect:")) return false;  // no "100-continue" round trip
  if (body) {
    if (!add_header(content_type_line(content_type))) return false;
    set(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    set(h, CURLOPT_POSTFIELDS, body->data());
    if (method != "POST") set(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "HEAD") {
    set(h, CURLOPT_NOBODY, 1L);
  } else if (method == "POST") {
    // An empty POST goes out with Content-Length 0 and without curl's form content type.
    if (!add_header("Content-Type:")) return false;
    set(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    set(h, CURLOPT_POSTFIELDS, "");
  } else if (method != "GET") {
    set(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  set(h, CURLOPT_HTTPHEADER, headers);
  return true;
}

// Sends the body into `sink`, which holds at most QUOR_UPSTREAM_MAX_BYTES.
void set_body_sink(const QuorCurl& curl, CURL* h, BodySink& sink) {
  sink.max = static_cast<std::size_t>(quor_upstream_max_bytes());
  // A reply that announces a larger body is refused before any of it is read.
  curl.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.max));
  curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl.easy_setopt(h, CURLOPT_WRITEDATA, &sink);
}

int response_code(const QuorCurl& curl, CURL* h) {
  long code = 0;
  curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  return static_cast<int>(code);
}

// The reply of a finished transfer: its status and body, or what cut it short.
QuorHttpReply reply_of(const QuorCurl& curl, CURL* h, CURLcode rc, BodySink& sink) {
  QuorHttpReply reply;
  if (rc != CURLE_OK) {
    reply.too_large = sink.too_large || rc == CURLE_FILESIZE_EXCEEDED;
    reply.timed_out = rc == CURLE_OPERATION_TIMEDOUT;
    // A reply whose body could not be held keeps its status; anything else that cut the
    // exchange short (before or during the body) counts as no reply at all.
    if (sink.out_of_memory) reply.status = response_code(curl, h);
    return reply;
  }
  const int code = response_code(curl, h);
  if (code <= 0) return reply;
  reply.status = code;
  // Services send text that is not UTF-8 now and then; it is read with U+FFFD in its place,
  // so the reply parses and what is built from it can be written out again.
  if (!utf8_valid(sink.body)) sink.body = utf8_repaired(sink.body);
  reply.body = std::move(sink.body);
  return reply;
}

QuorHttpReply http_req(std::string_view method, std::string_view url, std::optional<std::string_view> body,
                       std::string_view content_type, int seconds) {
  QuorHttpReply reply;
  if (method.empty()) method = "GET";
  const long limit = quor_http_timeout(seconds);
  const auto total_ms = exchange_ms(limit);
  if (!total_ms) {
    reply.timed_out = true;
    return reply;
  }
  if (!request_fits(method, url)) return reply;

  const QuorCurl* curl = quor_curl();
  if (!curl) return reply;
  QuorCurlEasy h(curl->easy_init());
  if (!h) return reply;

  const std::string url_text(url);
  const std::string method_text(method);
  set_transfer_options(*curl, h.get(), url_text, *total_ms, limit);
  QuorCurlList headers(curl->slist_append(nullptr, "Accept: application/json"));
  if (!headers || !set_method_and_body(*curl, h.get(), headers.get(), method_text, body, content_type)) return reply;
  BodySink sink;
  set_body_sink(*curl, h.get(), sink);
  const CURLcode rc = curl->easy_perform(h.get());
  return reply_of(*curl, h.get(), rc, sink);
}

// A failure that asking again may mend: a 5xx (501 aside) or no reply at all, unless the
// reply was too large or the time ran out.
bool transient(const QuorHttpReply& r) {
  if (r.too_large || r.timed_out) return false;
  return r.status == 0 || (r.status >= 500 && r.status != 501);
}

// A GET is asked once more after a transient failure (QUOR_UPSTREAM_RETRY, default 1, at
// most 2), at once and within what is left of the route's budget.
QuorHttpReply get_req(std::string_view url, int seconds, bool retry) {
  QuorHttpReply reply = http_req("GET", url, std::nullopt, {}, seconds);
  if (!retry) return reply;
  const int retries = std::clamp(quor_config_int("QUOR_UPSTREAM_RETRY", QUOR_UPSTREAM_RETRY_DEFAULT), 0, 2);
  for (int i = 0; i < retries && transient(reply); ++i) {
    if (const auto left = quor_budget_left_ms(); left && *left <= 0) break;
    reply = http_req("GET", url, std::nullopt, {}, seconds);
  }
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

long long quor_upstream_max_bytes() {
  return quor_config_positive("QUOR_UPSTREAM_MAX_BYTES", QUOR_UPSTREAM_MAX_BYTES_DEFAULT);
}

int quor_route_budget() {
  if (const int budget = quor_config_int("QUOR_ROUTE_BUDGET", 0); budget > 0) return budget;
  int web_wait = quor_config_int("QUOR_TIMEOUT", QUOR_WEB_WAIT_DEFAULT);
  if (web_wait <= 0) web_wait = QUOR_WEB_WAIT_DEFAULT;
  return std::max(1, web_wait - QUOR_BUDGET_MARGIN);
}

void quor_route_budget_restart(int seconds) {
  g_restarted_deadline = (Clock::now() + std::chrono::seconds(std::max(1, seconds))).time_since_epoch().count();
}

std::optional<long long> quor_budget_left_ms() {
  const auto deadline = budget_deadline();
  if (!deadline) return std::nullopt;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return std::max<long long>(0, left - g_reserved_ms.load());
}

long long quor_fallback_reserve_ms() { return quor_route_budget() * 1000LL / 3; }

QuorBudgetReserve::QuorBudgetReserve(long long ms) : ms_(std::max(0LL, ms)) { g_reserved_ms += ms_; }
QuorBudgetReserve::~QuorBudgetReserve() { g_reserved_ms -= ms_; }

std::string quor_http_failure(const QuorHttpReply& reply) {
  if (reply.too_large) return "reply larger than " + std::to_string(quor_upstream_max_bytes()) + " bytes";
  if (reply.timed_out) return "timed out";
  return "status " + std::to_string(reply.status);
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

QuorHttpReply quor_http_request(std::string_view method, std::string_view url, std::optional<std::string_view> body,
                                std::string_view content_type, int seconds) {
  return http_req(method, url, body, content_type, seconds);
}

QuorHttpReply quor_http_get(std::string_view path, int seconds) {
  return get_req(join_url(quor_dpimdb_base(), path), seconds, true);
}

QuorHttpReply quor_http_get_once(std::string_view path, int seconds) {
  return get_req(join_url(quor_dpimdb_base(), path), seconds, false);
}

QuorHttpReply quor_upstream(std::string_view path) { return quor_http_get(path, 0); }

QuorHttpReply quor_http_get_url(std::string_view url, int seconds) { return get_req(url, seconds, true); }

QuorHttpReply quor_upstream_url(std::string_view url) { return quor_http_get_url(url, 0); }

QuorHttpReply quor_http_post(std::string_view path, std::optional<std::string_view> body, std::string_view content_type,
                             int seconds) {
  return http_req("POST", join_url(quor_dpimdb_base(), path), body, content_type, seconds);
}

}  // namespace quor::api
