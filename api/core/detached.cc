#include "api/core/detached.h"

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

#include "api/core/upstream.h"
#include "common/unique_fd.h"

namespace quor::api {

namespace {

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
    // No watcher: the alarm still bounds the work.
  }
}

// Runs in the child: leaves the route's session and streams, then does the work. Never
// returns.
[[noreturn]] void detached_child(int seconds, const std::function<void()>& work, int ready_fd, pid_t server) {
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

  die_with(server, seconds);
  // The upstream calls end a little before the deadline, so work that gets its replies in
  // time can still store what it made.
  quor_route_budget_restart(std::max(1, seconds - QUOR_BUDGET_MARGIN));
  work();
  ::_exit(0);  // locks go with the process
}

}  // namespace

void quor_run_detached(int seconds, const std::function<void()>& work) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  const pid_t server = ::getppid();  // the route server that runs this route
  std::fflush(nullptr);              // the child must not repeat buffered output
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    detached_child(seconds, work, ready[1], server);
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
