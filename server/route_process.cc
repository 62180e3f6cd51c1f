#include "server/route_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "common/unique_fd.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

std::optional<Pipe> make_pipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Starts `path` with `in` and `out` as its standard input and output. Between vfork and
// execve the child shares the parent's memory, so it only makes system calls. All signals
// stay blocked in this thread meanwhile, so no handler can run on the shared stack.
pid_t spawn(const char* path, char* const* envp, int in, int out) {
  char* const argv[] = {const_cast<char*>(path), nullptr};
  const pid_t parent = getpid();
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t pid = vfork();
  if (pid == 0) {
    if (setpgid(0, 0) != 0) _exit(127);
    // The parent may have died before the death signal was asked for.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(127);
    syscall(SYS_close_range, 3U, ~0U, 0U);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(path, argv, envp);
    _exit(127);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return pid;
}

// A started route: kills its group and reaps it unless it was reaped already.
class RouteProcess {
 public:
  explicit RouteProcess(pid_t pid) : pid_(pid) {
    if (!RouteRegistry::instance().add(pid_)) ::kill(-pid_, SIGKILL);
    pidfd_.reset(static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)));
  }
  RouteProcess(const RouteProcess&) = delete;
  RouteProcess& operator=(const RouteProcess&) = delete;
  ~RouteProcess() {
    if (pid_ > 0) finish();
  }

  // Descriptor that becomes readable when the process has exited; -1 without pidfd.
  int exit_fd() const { return pidfd_.get(); }

  // True when the process has exited (it stays a zombie until finish()).
  bool has_exited() const {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
  }

  // Only while the process has not been reaped.
  void kill_group() const { ::kill(-pid_, SIGKILL); }

  // Kills whatever is left of the group, then reaps the process. The group is killed while
  // the leader is still a zombie, so its id cannot have been reused by then.
  int finish() {
    kill_group();
    RouteRegistry::instance().remove(pid_);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
  UniqueFd pidfd_;
};

int millis_until(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

}  // namespace

RouteRun run_route(const std::string& executable, char* const* envp, std::string_view body, Clock::time_point deadline,
                   std::size_t max_output) {
  RouteRun run;
  auto in = make_pipe();
  auto out = make_pipe();
  if (!in || !out) return run;
  const pid_t pid = spawn(executable.c_str(), envp, in->read.get(), out->write.get());
  if (pid < 0) return run;
  RouteProcess process(pid);
  in->read.reset();
  out->write.reset();
  if (body.empty()) {
    in->write.reset();
  } else {
    fcntl(in->write.get(), F_SETFL, O_NONBLOCK);
  }

  bool exited = false;
  std::size_t sent = 0;
  char chunk[65536];
  while (out->read || !exited) {
    pollfd fds[3];
    nfds_t n = 0;
    int out_at = -1, in_at = -1, exit_at = -1;
    if (out->read) {
      out_at = static_cast<int>(n);
      fds[n++] = {out->read.get(), POLLIN, 0};
    }
    if (in->write) {
      in_at = static_cast<int>(n);
      fds[n++] = {in->write.get(), POLLOUT, 0};
    }
    if (!exited && process.exit_fd() >= 0) {
      exit_at = static_cast<int>(n);
      fds[n++] = {process.exit_fd(), POLLIN, 0};
    }
    int timeout = millis_until(deadline);
    if (timeout == 0) {
      run.outcome = RouteRun::Outcome::TimedOut;
      return run;  // ~RouteProcess kills and reaps
    }
    if (process.exit_fd() < 0 && !exited) timeout = std::min(timeout, 5);
    if (poll(fds, n, timeout) < 0 && errno != EINTR) return run;

    if (out_at >= 0 && fds[out_at].revents) {
      const ssize_t got = read(out->read.get(), chunk, sizeof chunk);
      if (got > 0) {
        if (run.output.size() + static_cast<std::size_t>(got) > max_output) {
          run.outcome = RouteRun::Outcome::TooLarge;
          return run;
        }
        run.output.append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        out->read.reset();
      }
    }
    if (in_at >= 0 && fds[in_at].revents) {
      const ssize_t put = write(in->write.get(), body.data() + sent, body.size() - sent);
      if (put > 0) sent += static_cast<std::size_t>(put);
      // A route that stops reading early (EPIPE) simply does not get the rest.
      if (sent == body.size() || (put < 0 && errno != EAGAIN && errno != EINTR)) {
        in->write.reset();
      }
    }
    if (!exited && (exit_at >= 0 ? fds[exit_at].revents != 0 : process.has_exited())) {
      exited = true;
      in->write.reset();
      process.kill_group();  // leftovers holding the output pipe open
    }
  }
  run.wait_status = process.finish();
  run.outcome = RouteRun::Outcome::Exited;
  return run;
}

RouteRegistry& RouteRegistry::instance() {
  static RouteRegistry registry;
  return registry;
}

bool RouteRegistry::add(pid_t group) {
  std::lock_guard lock(mu_);
  if (stopping_) return false;
  groups_.insert(group);
  return true;
}

void RouteRegistry::remove(pid_t group) {
  std::lock_guard lock(mu_);
  groups_.erase(group);
}

void RouteRegistry::kill_all() {
  std::lock_guard lock(mu_);
  stopping_ = true;
  for (pid_t group : groups_) ::kill(-group, SIGKILL);
}
