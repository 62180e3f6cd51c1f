/*
 * Takes an exclusive flock on a file, created when missing, in one attempt or by retrying until a
 * time limit. The open descriptor moves into the returned FileLock, and the lock lasts as long as
 * that descriptor stays open.
 */
#include "api/core/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <thread>

namespace quor::api {

namespace {

constexpr std::chrono::milliseconds POLL{50};

UniqueFd open_lock_file(const std::string& path) {
  // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and holding the lock
  // on.
  return UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
}

}  // namespace

std::optional<FileLock> FileLock::try_take(const std::string& path) {
  UniqueFd fd = open_lock_file(path);
  if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  return FileLock(std::move(fd));
}

std::optional<FileLock> FileLock::take_within(const std::string& path, std::chrono::milliseconds wait) {
  UniqueFd fd = open_lock_file(path);
  if (!fd) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // Polled rather than a blocking flock, which no time limit could interrupt cleanly.
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    // Checked after a failed attempt, so a wait of zero still tries once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(POLL);
  }
  return FileLock(std::move(fd));
}

}  // namespace quor::api
