#include "launcher/platform.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

// Daemons the stop handler signals. Lock-free atomics are safe to read in a handler.
constexpr int kMaxDaemons = 4;
std::atomic<pid_t> g_daemon_pids[kMaxDaemons];
static_assert(std::atomic<pid_t>::is_always_lock_free);

volatile sig_atomic_t g_stop = 0;
const char* g_stop_message = "";
std::size_t g_stop_message_len = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void register_daemon(pid_t pid) {
  for (auto& slot : g_daemon_pids) {
    pid_t expected = 0;
    if (slot.compare_exchange_strong(expected, pid)) return;
  }
}

// Called before a daemon is reaped, so the handler never signals a recycled pid.
void unregister_daemon(pid_t pid) {
  for (auto& slot : g_daemon_pids) {
    pid_t expected = pid;
    slot.compare_exchange_strong(expected, 0);
  }
}

void on_stop_signal(int) {
  const int saved = errno;
  g_stop = 1;
  [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, g_stop_message, g_stop_message_len);
  for (auto& slot : g_daemon_pids) {
    if (pid_t pid = slot.load(); pid > 0) ::kill(pid, SIGTERM);
  }
  errno = saved;
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(char* const argv[], char* const envp[], int output_fd, int errors_fd, int error_fd,
                             pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);  // the launcher died before the line above
  ::setpgid(0, 0);
  for (int sig : kStopSignals) ::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (::dup2(output_fd, STDOUT_FILENO) >= 0 && ::dup2(errors_fd, STDERR_FILENO) >= 0) {
    // Descriptors the launcher inherited from whoever started it stay out of the daemon.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execvpe(argv[0], argv, envp);
  }
  const int e = errno;
  [[maybe_unused]] ssize_t n = ::write(error_fd, &e, sizeof e);
  ::_exit(127);
}

void reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::optional<DaemonProcess> DaemonProcess::spawn(const std::vector<std::string>& argv, int& error,
                                                  const std::vector<std::string>& hidden) {
  error = 0;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Made before the fork: the child may only make async-signal-safe calls.
  std::vector<char*> envp;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry = *e;
    const std::string_view name = entry.substr(0, entry.find('='));
    if (std::find(hidden.begin(), hidden.end(), name) == hidden.end()) envp.push_back(*e);
  }
  envp.push_back(nullptr);

  int out[2], errs[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    error = errno;
    return std::nullopt;
  }
  UniqueFd out_read(out[0]), out_write(out[1]);
  if (::pipe2(errs, O_CLOEXEC) != 0) {
    error = errno;
    return std::nullopt;
  }
  UniqueFd errs_read(errs[0]), errs_write(errs[1]);
  if (::pipe2(err, O_CLOEXEC) != 0) {
    error = errno;
    return std::nullopt;
  }
  UniqueFd err_read(err[0]), err_write(err[1]);

  // Signals stay blocked across fork so the child never runs the launcher's handler.
  sigset_t all, previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) exec_child(args.data(), envp.data(), out_write.get(), errs_write.get(), err_write.get(), parent);
  const int fork_errno = errno;
  if (pid > 0) register_daemon(pid);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (pid < 0) {
    error = fork_errno;
    return std::nullopt;
  }

  out_write.reset();
  errs_write.reset();
  err_write.reset();
  int exec_errno = 0;
  ssize_t n;
  while ((n = ::read(err_read.get(), &exec_errno, sizeof exec_errno)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof exec_errno)) {  // exec failed; the child has exited
    unregister_daemon(pid);
    reap(pid);
    error = exec_errno;
    return std::nullopt;
  }
  return DaemonProcess(pid, std::move(out_read), std::move(errs_read));
}

DaemonProcess::DaemonProcess(DaemonProcess&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)),
      output_(std::move(o.output_)),
      errors_(std::move(o.errors_)),
      exit_code_(o.exit_code_),
      ending_(std::move(o.ending_)) {}

DaemonProcess::~DaemonProcess() { stop(); }

bool DaemonProcess::exited() {
  if (pid_ < 0) return true;
  siginfo_t info{};
  int rc;
  while ((rc = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT)) < 0 && errno == EINTR) {
  }
  if (rc == 0 && info.si_pid == 0) return false;  // still running
  if (rc == 0) {
    const bool by_signal = info.si_code != CLD_EXITED;
    exit_code_ = by_signal ? 128 + info.si_status : info.si_status;
    if (by_signal) {
      const char* name = ::sigabbrev_np(info.si_status);
      ending_ = "killed by signal " + std::to_string(info.si_status) + (name ? std::string(" (SIG") + name + ")" : "");
    } else {
      ending_ = "exit code " + std::to_string(info.si_status);
    }
  }
  // Anything the daemon left behind in its process group goes with it; the group id
  // cannot be reused while the daemon is not yet reaped.
  ::kill(-pid_, SIGKILL);
  unregister_daemon(pid_);
  reap(pid_);
  pid_ = -1;
  return true;
}

void DaemonProcess::stop(std::chrono::milliseconds grace) {
  if (pid_ < 0) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (!exited()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      unregister_daemon(pid_);
      ::kill(-pid_, SIGKILL);  // its own process group: the daemon and what it started
      ::kill(pid_, SIGKILL);
      reap(pid_);
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<std::string> program_output(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  int error = 0;
  auto process = DaemonProcess::spawn(argv, error);
  if (!process) return std::nullopt;
  const UniqueFd out = process->take_output();
  const UniqueFd errors = process->take_errors();  // held open, unread: a helper says little there
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto left_ms = [&] {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
  };
  std::string text;
  char block[1024];
  for (;;) {
    pollfd p{out.get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, left_ms());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;  // too slow: the process goes with `process`
    const ssize_t n = ::read(out.get(), block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(block, static_cast<std::size_t>(n));
  }
  while (!process->exited()) {
    if (left_ms() == 0) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (process->exit_code() != 0) return std::nullopt;
  return text;
}

void ensure_standard_fds() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int opened = ::open("/dev/null", O_RDWR);  // takes the lowest free number: fd
      if (opened > STDERR_FILENO) ::close(opened);
    }
  }
}

void install_stop_handlers(const char* message) {
  g_stop_message = message;
  g_stop_message_len = std::strlen(message);
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigfillset(&sa.sa_mask);
  for (int sig : kStopSignals) ::sigaction(sig, &sa, nullptr);
}

bool stop_requested() { return g_stop != 0; }
