// The build lock of one profile's home model: a lock on "<cache dir>/.home-v1-<profile>.lock"
// that route processes and refresh children take before building, so that a burst of
// requests for a model that is missing or out of date makes one build, not one each. The
// lock belongs to the open file: it goes when the holder closes it or dies.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "common/unique_fd.h"

namespace quor::api {

class HomeBuildLock {
 public:
  // The lock when nobody holds it at this moment, else none.
  static std::optional<HomeBuildLock> try_take(int profile);
  // The lock once it is free, waiting no longer than `wait`; none when that ran out.
  static std::optional<HomeBuildLock> take_within(int profile, std::chrono::milliseconds wait);

 private:
  explicit HomeBuildLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

// "<cache dir>/.home-v1-<profile>.lock".
std::string home_lock_path(int profile);

}  // namespace quor::api
