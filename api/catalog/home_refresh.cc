#include "api/catalog/home_refresh.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "api/catalog/home.h"
#include "api/core/files.h"

namespace quor::api {

namespace {

// Runs in the child: leaves the route's session and streams, then rebuilds unless another
// refresh of the profile holds the lock. Never returns.
[[noreturn]] void refresh_child(int profile, int cap, int ready_fd) {
  ::setsid();
  const int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
    if (null_fd > STDERR_FILENO) ::close(null_fd);
  } else {
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
  }
  ::close(ready_fd);  // the route may answer now

  const std::string lock_path = home_refresh_lock_path(profile);
  const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0) home_rebuild(profile, cap);
  ::_exit(0);  // the lock goes with the process
}

}  // namespace

std::string home_refresh_lock_path(int profile) {
  return quor_cache_dir() + "/.home-v1-" + std::to_string(profile) + ".lock";
}

void home_refresh_detached(int profile, int cap) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  std::fflush(nullptr);  // the child must not repeat buffered output
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    refresh_child(profile, cap, ready[1]);
  }
  ::close(ready[1]);
  if (pid > 0) {
    char byte;
    while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
  }
  ::close(ready[0]);
}

}  // namespace quor::api
