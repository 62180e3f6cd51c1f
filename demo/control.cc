/*
 * Holds the latency rules, forced answers and request log that tests steer while requests are
 * being served. Each public method of Control takes the one mutex for its whole run, so a lookup
 * sees a consistent set of rules. Rules and answers are both selected by pattern_matches(), but in
 * opposite order: the newest latency rule wins, while forced answers are used oldest first.
 */
#include "demo/control.h"

#include <algorithm>

#include "demo/json_out.h"

namespace demo {

namespace {

constexpr std::size_t kLogLimit = 10000;

// The whole text must match, and "?" is an ordinary character here. On a mismatch the last star
// takes one more character and matching resumes after it: "/a*c" against "/abcbc" first stops at
// the inner "c", then goes back and succeeds at the final one.
bool glob(std::string_view pattern, std::string_view text) {
  // Iterative "*" matching with backtracking to the last star.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Log texts must stay valid UTF-8 JSON: a cut or broken sequence becomes "?" bytes.
std::string loggable(std::string_view text, std::size_t limit) {
  std::string out(text.substr(0, limit));
  std::size_t i = 0;
  while (i < out.size()) {
    const auto u = static_cast<unsigned char>(out[i]);
    // Sequence length read from the lead byte; 0 marks a byte that cannot start a character.
    const std::size_t n = u < 0x80 ? 1 : (u >> 5) == 0x6 ? 2 : (u >> 4) == 0xE ? 3 : (u >> 3) == 0x1E ? 4 : 0;
    bool ok = n > 0 && i + n <= out.size();
    for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(out[i + k]) & 0xC0) == 0x80;
    if (ok && n == 1 && u < 0x20 && u != '\n' && u != '\t') ok = false;
    if (!ok) {
      // Replaces one byte and tries again at the next, so the length stays the same. If the limit
      // cuts a two-byte character in half, its remaining byte becomes a single "?".
      out[i++] = '?';
      continue;
    }
    i += n;
  }
  return out;
}

}  // namespace

bool pattern_matches(std::string_view pattern, std::string_view path, std::string_view target) {
  return glob(pattern, pattern.find('?') == std::string_view::npos ? path : target);
}

void Control::set_latency(std::string pattern, int ms) {
  std::lock_guard lock(mu_);
  // Dropping the old rule first keeps one rule per pattern and makes a renewed rule the newest.
  // With "*" at 100 and then "/search" at 500, "/search" waits 500; setting "*" again makes it win
  // everywhere.
  std::erase_if(latency_, [&](const Latency& l) { return l.pattern == pattern; });
  if (ms > 0) latency_.push_back({std::move(pattern), ms});
}

int Control::latency_for(std::string_view path, std::string_view target) const {
  std::lock_guard lock(mu_);
  // The rule added last wins.
  for (auto it = latency_.rbegin(); it != latency_.rend(); ++it)
    if (pattern_matches(it->pattern, path, target)) return it->ms;
  return 0;
}

void Control::force(ForcedAnswer answer) {
  std::lock_guard lock(mu_);
  forced_.push_back(std::move(answer));
}

std::optional<ForcedAnswer> Control::take_forced(std::string_view method, std::string_view path,
                                                 std::string_view target) {
  std::lock_guard lock(mu_);
  for (auto it = forced_.begin(); it != forced_.end(); ++it) {
    if (!it->method.empty() && it->method != method) continue;
    if (!pattern_matches(it->pattern, path, target)) continue;
    // Copied before the erase, which would destroy the entry. An answer with `remaining` 2 serves
    // two calls and goes with the second; one that starts at 0 skips the countdown and stays.
    ForcedAnswer answer = *it;
    if (it->remaining > 0 && --it->remaining == 0) forced_.erase(it);
    return answer;
  }
  return std::nullopt;
}

std::size_t Control::forced_count() const {
  std::lock_guard lock(mu_);
  return forced_.size();
}

void Control::record(LogEntry entry) {
  std::lock_guard lock(mu_);
  // Numbered under the lock, so the log stays in `seq` order, and numbers go on rising when old
  // entries are dropped.
  entry.seq = next_seq_++;
  entry.body = loggable(entry.body, 2048);
  entry.target = loggable(entry.target, 8192);
  log_.push_back(std::move(entry));
  while (log_.size() > kLogLimit) log_.pop_front();
}

std::string Control::log_json(std::uint64_t since) const {
  std::lock_guard lock(mu_);
  JsonOut out;
  // `next` is the number the coming entry will get. Passing it back as `since` returns only newer
  // requests: after entries 1 to 3 it is 4.
  out.obj().i("next", static_cast<std::int64_t>(next_seq_)).key("requests").arr();
  for (const LogEntry& e : log_) {
    if (e.seq < since) continue;
    out.obj().i("seq", static_cast<std::int64_t>(e.seq)).s("time", e.time).s("method", e.method).s("target", e.target);
    out.i("status", e.status).d("ms", e.ms).s("body", e.body).b("forced", e.forced).end_obj();
  }
  out.end_arr().end_obj();
  return out.text();
}

// Leaves next_seq_ alone, so a `next` value read earlier still works as a starting point. It
// clears the members directly because calling clear_log() and the like would lock the same mutex
// twice.
void Control::reset() {
  std::lock_guard lock(mu_);
  latency_.clear();
  forced_.clear();
  log_.clear();
}

void Control::clear_latency() {
  std::lock_guard lock(mu_);
  latency_.clear();
}

void Control::clear_forced() {
  std::lock_guard lock(mu_);
  forced_.clear();
}

void Control::clear_log() {
  std::lock_guard lock(mu_);
  log_.clear();
}

}  // namespace demo
