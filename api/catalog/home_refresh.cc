#include "api/catalog/home_refresh.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <system_error>
#include <thread>

#include "api/catalog/home.h"
#include "api/catalog/home_lock.h"
#include "api/core/config.h"
#include "api/core/upstream.h"
#include "common/unique_fd.h"

namespace quor::api {

namespace {

int refresh_seconds() {
  const int seconds = quor_config_int("QUOR_HOME_REFRESH_SECONDS", HOME_REFRESH_SECONDS_DEFAULT);
  return seconds > 0 ? seconds : HOME_REFRESH_SECONDS_DEFAULT;
}

// Ends this process when `server` ends or `seconds` have passed, whichever comes first.
// A thread of its own waits on the server's process descriptor; the deadline is an alarm,
// which ends the process even if that thread could not be started.
void die_with(pid_t server, int seconds) {
  ::alarm(static_cast<unsigned>(seconds));
  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, server, 0)));
  if (!pidfd) {
    if (::getppid() == 1 || ::kill(server, 0) != 0) ::_exit(0);  // already gone
    return;
  }
  try {
    std::thread([fd = std::move(pidfd)] {
      pollfd p{fd.get(), POLLIN, 0};
      while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
      }
      ::_exit(0);
    }).detach();
  } catch (const std::system_error&) {
    // No watcher: the alarm still bounds the refresh.
  }
}

// Runs in the child: leaves the route's session and streams, then rebuilds unless another
// build of the profile holds the lock. Never returns.
[[noreturn]] void refresh_child(int profile, int cap, int ready_fd, pid_t server) {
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

  const int seconds = refresh_seconds();
  die_with(server, seconds);
  // The upstream calls end a little before the deadline, so a build that gets its replies
  // in time can still store its model.
  quor_route_budget_restart(std::max(1, seconds - QUOR_BUDGET_MARGIN));
  if (auto lock = HomeBuildLock::try_take(home_lock_path(profile))) home_rebuild(profile, cap);
  ::_exit(0);  // the lock goes with the process
}

}  // namespace

void home_refresh_detached(int profile, int cap) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  const pid_t server = ::getppid();  // the route server that runs this route
  std::fflush(nullptr);              // the child must not repeat buffered output
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    refresh_child(profile, cap, ready[1], server);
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
