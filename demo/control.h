// Control: what tests change about the demo while it runs, through "/_demo/" on the same
// port. Added latency and forced answers apply to requests whose path (or, for a pattern
// with "?", whole target) matches a glob pattern ("*" matches any text); the request log
// keeps the last 10,000 requests other than the control interface's own.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

// Glob match with "*" against the path, or against the whole target when the pattern has "?".
bool pattern_matches(std::string_view pattern, std::string_view path, std::string_view target);

struct ForcedAnswer {
  std::string pattern;
  std::string method;  // "" for every method
  int status = 503;
  std::string body;
  std::string content_type = "application/json";
  int remaining = 0;  // calls left; 0 means until cleared
};

struct LogEntry {
  std::uint64_t seq = 0;
  std::string time;  // UTC, "YYYY-MM-DDTHH:MM:SS.mmmZ"
  std::string method;
  std::string target;
  int status = 0;
  double ms = 0;
  std::string body;     // request body, cut to 2048 bytes
  bool forced = false;  // answered by a forced answer
};

class Control {
 public:
  // Latency for matching requests; 0 removes the rule for that pattern.
  void set_latency(std::string pattern, int ms);
  int latency_for(std::string_view path, std::string_view target) const;

  void force(ForcedAnswer answer);
  // The answer to use for this request, counting it down.
  std::optional<ForcedAnswer> take_forced(std::string_view method, std::string_view path, std::string_view target);
  std::size_t forced_count() const;

  void record(LogEntry entry);
  // The log as JSON: {"next":N,"requests":[...]} with the entries numbered `since` and up.
  std::string log_json(std::uint64_t since) const;

  // Forgets latency, forced answers and the log.
  void reset();
  void clear_latency();
  void clear_forced();
  void clear_log();

 private:
  struct Latency {
    std::string pattern;
    int ms = 0;
  };
  mutable std::mutex mu_;
  std::vector<Latency> latency_;
  std::vector<ForcedAnswer> forced_;
  std::deque<LogEntry> log_;
  std::uint64_t next_seq_ = 1;
};

}  // namespace demo
