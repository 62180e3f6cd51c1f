/*
 * Supplies what is reported about one request: a fresh id, how its route process ended, and its
 * target with certain query values masked. The two functions for the end decode the same wait
 * status in the same order, one as a short token and one as a phrase, so a new case belongs in
 * both. Only the id keeps state between calls: a base drawn once per process and an atomic
 * counter.
 */
#include "server/request_log.h"

#include <signal.h>
#include <sys/random.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/http_text.h"

namespace {

std::uint64_t random_base() {
  std::uint64_t base = 0;
  if (::getrandom(&base, sizeof base, 0) != sizeof base) base = static_cast<std::uint64_t>(::time(nullptr));
  return base;
}

// Query parameters whose value is a secret, compared without case.
constexpr std::string_view kSecretNames[] = {"password",  "pw",     "pass",          "token",  "access_token",
                                             "key",       "apikey", "api_key",       "secret", "sig",
                                             "signature", "auth",   "authorization", "code",   "session"};

bool is_secret_name(std::string_view name) {
  for (std::string_view secret : kSecretNames)
    if (quor::iequals(name, secret)) return true;
  return false;
}

}  // namespace

std::string new_request_id() {
  // Relaxed order in the counter is enough, because fetch_add alone gives each caller its own
  // number.
  static const std::uint64_t base = random_base();
  static std::atomic<std::uint64_t> counter{0};
  // A counter spread by an odd multiplier and mixed with the base: distinct for 2^64 requests.
  const std::uint64_t id = base ^ (counter.fetch_add(1, std::memory_order_relaxed) * 0x9e3779b97f4a7c15ULL);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(id));
  return text;
}

std::string route_end_token(int wait_status) {
  if (WIFEXITED(wait_status)) return "exit:" + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) return "signal:" + std::to_string(WTERMSIG(wait_status));
  return "-";
}

std::string route_end_text(int wait_status) {
  if (WIFEXITED(wait_status)) return "exited with code " + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) {
    const int sig = WTERMSIG(wait_status);
    // Null for a signal without an abbreviation; then only the number is printed.
    const char* name = ::sigabbrev_np(sig);
    return "was killed by signal " + std::to_string(sig) + (name ? std::string(" (SIG") + name + ")" : "");
  }
  return "ended";
}

std::string loggable_target(std::string_view target) {
  const auto q = target.find('?');
  if (q == std::string_view::npos) return std::string(target);
  std::string out(target.substr(0, q + 1));
  std::string_view query = target.substr(q + 1);
  bool first = true;
  while (true) {
    const auto amp = query.find('&');
    // Without a further "&", amp is npos and substr takes the rest, so the last pair is handled
    // like the others.
    const std::string_view pair = query.substr(0, amp);
    if (!first) out += '&';
    first = false;
    // Only the first "=" splits: "key=a=b" has eq 3 and is written as "key=***".
    const auto eq = pair.find('=');
    if (eq != std::string_view::npos && is_secret_name(pair.substr(0, eq))) {
      out.append(pair.substr(0, eq + 1)).append("***");
    } else {
      out.append(pair);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}
