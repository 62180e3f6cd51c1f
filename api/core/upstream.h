// The HTTP client of the API routes: one synchronous request to an upstream service that
// hands back the whole reply body and its status. A GET that fails in a way asking again
// may mend (a 5xx but 501, or no reply that is neither too large nor out of time) is asked
// once more at once, within the route's budget (QUOR_UPSTREAM_RETRY, default 1, 0-2);
// nothing else is retried. No redirects, no
// compression, no connection reuse: every call opens and closes its own handle, so calls
// from several threads at once are safe. A body that is not UTF-8 comes back with U+FFFD
// in place of each ill-formed part.
//
// Requests carry the user agent "dravel-quor-api/<version>" and "Accept: application/json";
// a request with a body also carries its Content-Type (default "application/json").
// Proxies come from the environment (http_proxy, https_proxy, no_proxy).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/version.h"

namespace quor::api {

// The outcome of one request. The body comes back for every status (callers check the
// status; most accept only 200). Status 0 and no body: no complete reply arrived
// (unreachable, time-out, TLS failure, a transfer cut short, a malformed URL).
struct QuorHttpReply {
  int status = 0;
  std::optional<std::string> body;
  // Why no reply came back, for status 0: the body grew past quor_upstream_max_bytes, or
  // the time limit (or the route's budget) ran out.
  bool too_large = false;
  bool timed_out = false;

  bool ok() const { return status == 200 && body.has_value(); }
};

inline constexpr std::string_view QUOR_USER_AGENT = "dravel-quor-api/" QUOR_VERSION;
// No real address is known yet; the reserved ".invalid" domain never resolves.
inline constexpr std::string_view QUOR_DPIMDB_DEFAULT = "https://dpimdb.dravel.invalid";
inline constexpr int QUOR_TIMEOUT_DEFAULT = 20;
inline constexpr int QUOR_UPSTREAM_RETRY_DEFAULT = 1;
// Reply bodies larger than this (QUOR_UPSTREAM_MAX_BYTES) are not taken.
inline constexpr long long QUOR_UPSTREAM_MAX_BYTES_DEFAULT = 32LL << 20;
// How long the web front waits for an API answer when QUOR_TIMEOUT is not set, and how
// much earlier than that an API route's upstream calls must be over.
inline constexpr int QUOR_WEB_WAIT_DEFAULT = 15;
inline constexpr int QUOR_BUDGET_MARGIN = 3;
// Joined URLs are cut to QUOR_URL_MAX - 1 bytes; a URL of QUOR_URL_MAX or more UTF-16
// units is not requested at all.
inline constexpr std::size_t QUOR_URL_MAX = 4096;

// The catalogue service's base address: QUOR_DPIMDB_URL, else QUOR_DPIMDB_BASE, else
// QUOR_DPIMDB_DEFAULT.
std::string quor_dpimdb_base();
// The time limit for a request: `seconds` when positive, else QUOR_TIMEOUT, else 20.
// It bounds connecting, every stretch in which the transfer makes no progress, and the
// whole transfer.
int quor_http_timeout(int seconds);
// The largest reply body taken: QUOR_UPSTREAM_MAX_BYTES, else 32 MiB.
long long quor_upstream_max_bytes();

// The time a route process (one run under the route server, GATEWAY_INTERFACE set) may
// spend on upstream calls in all, counted from its start: QUOR_ROUTE_BUDGET, else the
// web front's wait for the API (QUOR_TIMEOUT, else 15 s) less 3 s, at least 1 s. Every
// call ends by then, whatever its own limit, so the web front hears the route's own
// answer rather than giving up on it. Outside a route process there is no budget.
int quor_route_budget();
// Starts a new budget of `seconds` from now, also outside a route process (a detached
// worker that has its own deadline).
void quor_route_budget_restart(int seconds);

// Milliseconds the calls made now may still take: what is left of the budget less the
// time held back by live QuorBudgetReserve scopes (0 when nothing is left); none without
// a budget.
std::optional<long long> quor_budget_left_ms();
// The share of the budget a step holds back for the fallback that follows it (a third).
long long quor_fallback_reserve_ms();

// Holds `ms` of the budget back for what comes after the current step (a fallback, the
// next call) while it lives: every call made meanwhile, and quor_budget_left_ms, end that
// much earlier. Scopes nest and add up.
class QuorBudgetReserve {
 public:
  explicit QuorBudgetReserve(long long ms);
  ~QuorBudgetReserve();
  QuorBudgetReserve(const QuorBudgetReserve&) = delete;
  QuorBudgetReserve& operator=(const QuorBudgetReserve&) = delete;

 private:
  long long ms_;
};

// What went wrong with a reply, for messages: "status N", "reply larger than N bytes" or
// "timed out".
std::string quor_http_failure(const QuorHttpReply& reply);

// base + path with exactly one "/" between them when the path starts with one or none;
// trailing "/" of the base are dropped; an empty path gives the base alone.
std::string join_url(std::string_view base, std::string_view path);

// A request to a full URL. An empty method means GET. A present `body` (even an empty
// one) is sent with its Content-Type, `content_type` or "application/json" when empty.
QuorHttpReply quor_http_request(std::string_view method, std::string_view url, std::optional<std::string_view> body,
                                std::string_view content_type, int seconds);
// GET of the base address joined with `path` (asked again after a transient failure).
QuorHttpReply quor_http_get(std::string_view path, int seconds);
// The same, asked once only: for callers that count their own attempts.
QuorHttpReply quor_http_get_once(std::string_view path, int seconds);
// GET of the base address joined with `path`, with the QUOR_TIMEOUT limit.
QuorHttpReply quor_upstream(std::string_view path);
// GET of a full URL.
QuorHttpReply quor_http_get_url(std::string_view url, int seconds);
// GET of a full URL, with the QUOR_TIMEOUT limit.
QuorHttpReply quor_upstream_url(std::string_view url);
// POST to the base address joined with `path`.
QuorHttpReply quor_http_post(std::string_view path, std::optional<std::string_view> body, std::string_view content_type,
                             int seconds);

}  // namespace quor::api
