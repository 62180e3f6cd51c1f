#include "api/catalog/home_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <thread>

#include "api/core/files.h"

namespace quor::api {

namespace {

constexpr std::chrono::milliseconds POLL{50};

UniqueFd open_lock_file(int profile) {
  return UniqueFd(::open(home_lock_path(profile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
}

}  // namespace

std::string home_lock_path(int profile) { return quor_cache_dir() + "/.home-v1-" + std::to_string(profile) + ".lock"; }

std::optional<HomeBuildLock> HomeBuildLock::try_take(int profile) {
  UniqueFd fd = open_lock_file(profile);
  if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  return HomeBuildLock(std::move(fd));
}

std::optional<HomeBuildLock> HomeBuildLock::take_within(int profile, std::chrono::milliseconds wait) {
  UniqueFd fd = open_lock_file(profile);
  if (!fd) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // Polled rather than a blocking flock, which no time limit could interrupt cleanly.
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(POLL);
  }
  return HomeBuildLock(std::move(fd));
}

}  // namespace quor::api
