// TranscodeJobs: the transcoding service's jobs. A job starts when asked, reports
// "running" for its first 20 minutes and "ended" afterwards, and is known until the demo
// stops. No video is produced: the stream address answers with a short HLS playlist.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace demo {

struct TranscodeJob {
  std::string id;
  std::string src;
  std::string query;  // the start request's parameters, as sent
  std::chrono::steady_clock::time_point started;
  int start_seconds = 0;

  std::string status(std::chrono::steady_clock::time_point now) const;
};

class TranscodeJobs {
 public:
  TranscodeJob start(std::string src, std::string query, int start_seconds);
  std::optional<TranscodeJob> find(const std::string& id) const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, TranscodeJob> jobs_;
  std::uint64_t next_ = 1;
};

}  // namespace demo
