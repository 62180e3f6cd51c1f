// An exclusive lock on a file of the cache directory, taken by route processes so that one
// of them does a piece of work (a build, a probe) while the others wait for its result. The
// lock belongs to the open file: it goes when the holder closes it or dies.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "common/unique_fd.h"

namespace quor::api {

class FileLock {
 public:
  // The lock on `path` (created when missing) when nobody holds it at this moment, else none.
  static std::optional<FileLock> try_take(const std::string& path);
  // The lock once it is free, waiting no longer than `wait`; none when that ran out.
  static std::optional<FileLock> take_within(const std::string& path, std::chrono::milliseconds wait);

 private:
  explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace quor::api
