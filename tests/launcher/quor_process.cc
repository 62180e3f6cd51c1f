/*
 * Starts a program with a controlled environment and controlled standard streams, and gathers its
 * output on a second thread. The constructor spawns the child and hands the reading ends to
 * read_output(), which appends to two strings under a mutex and wakes wait_for_output(). The
 * stored exit code doubles as the mark that the child has been reaped, so signalling and the
 * destructor consult it before using the pid. Output is complete only after wait_exit() has
 * returned a code, because that call also joins the reader. The remaining helpers inspect printed
 * pids, ports and /proc.
 */
#include "tests/launcher/quor_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "tests/support/child_args.h"

extern char** environ;

namespace quor::test {

namespace {

// Only QUOR_ is matched as a prefix; the other names must match in full. An entry without '=' is
// taken as a name as a whole, since substr accepts npos.
bool removed_from_base(std::string_view entry) {
  const std::string_view name = entry.substr(0, entry.find('='));
  if (name.starts_with("QUOR_")) return true;
  for (std::string_view proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
    if (name == proxy) return true;
  }
  // What systemd hands a service is the test's to give.
  for (std::string_view systemd : {"NOTIFY_SOCKET", "JOURNAL_STREAM", "WATCHDOG_USEC", "WATCHDOG_PID",
                                   "CREDENTIALS_DIRECTORY", "STATE_DIRECTORY", "CACHE_DIRECTORY"}) {
    if (name == systemd) return true;
  }
  return false;
}

// The machine's and the user's configuration files stay out of a test unless it names them.
const char* const kNoConfigFiles[] = {"QUOR_SYSTEM_CONFIG=/dev/null", "XDG_CONFIG_HOME=/nonexistent/quor-test"};

// Changes apply in order, each first erasing entries of its name. With {"A=1", "A=2", "B"} the
// child gets A=2 and no B. The defaults go in before the changes, so a test can replace or remove
// them too.
std::vector<std::string> child_environment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // The inherited XDG_CONFIG_HOME is dropped here because the defaults below add their own;
    // otherwise the child would receive the name twice.
    if (!removed_from_base(*e) && !std::string_view(*e).starts_with("XDG_CONFIG_HOME=")) env.emplace_back(*e);
  }
  env.insert(env.end(), std::begin(kNoConfigFiles), std::end(kNoConfigFiles));
  for (const auto& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&](const std::string& e) { return e.substr(0, e.find('=')) == name; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

}  // namespace

QuorProcess::QuorProcess(const QuorRun& run) {
  int out[2], err[2], in[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) {
    throw std::runtime_error("QuorProcess: pipe failed");
  }
  int tty_slave = -1;
  if (run.terminal) {
    if (::openpty(&terminal_, &tty_slave, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("QuorProcess: openpty failed");
    }
    ::fcntl(terminal_, F_SETFD, FD_CLOEXEC);
    ::fcntl(tty_slave, F_SETFD, FD_CLOEXEC);
    ::close(out[0]);
    out[0] = ::fcntl(terminal_, F_DUPFD_CLOEXEC, 0);  // the reader's copy
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (run.terminal) {
    // Standard error shares the terminal, so nobody writes to the error pipe. It ends as soon as
    // the parent closes its copy, and err() stays empty in this mode.
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      posix_spawn_file_actions_adddup2(&actions, tty_slave, fd);
  } else {
    if (run.input) {
      posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  }

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // Ignored signals and the signal mask survive exec. Without this reset, a test runner that
  // ignores SIGINT would start a launcher that ignores it too.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argv = {run.argv0.empty() ? run.program : run.argv0};
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  std::vector<std::string> env = child_environment(run.env);
  auto c_argv = c_array(argv);
  auto c_env = c_array(env);
  // posix_spawn returns the error number instead of setting errno, which is why rc goes to
  // strerror below.
  const int rc = ::posix_spawn(&pid_, run.program.c_str(), &actions, &attr, c_argv.data(), c_env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  ::close(err[1]);
  ::close(in[0]);
  // The parent must give up its copies of the child's ends, this one included: while one is open,
  // the reader never sees the output end.
  if (tty_slave >= 0) ::close(tty_slave);
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    ::close(in[1]);
    throw std::runtime_error("QuorProcess: cannot start " + run.program + ": " + std::strerror(rc));
  }
  if (run.input) {
    [[maybe_unused]] ssize_t n = ::write(in[1], run.input->data(), run.input->size());
  }
  ::close(in[1]);
  reader_ = std::thread(&QuorProcess::read_output, this, out[0], err[0]);
}

void QuorProcess::type(std::string_view text) {
  if (terminal_ >= 0) [[maybe_unused]]
    ssize_t n = ::write(terminal_, text.data(), text.size());
}

QuorProcess::~QuorProcess() {
  // Once the exit code is known the pid has been reaped and may belong to another process, so it
  // must not be signalled. The kill comes before the join because the reader runs until the output
  // is closed.
  if (!exit_code_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (reader_.joinable()) reader_.join();
  if (terminal_ >= 0) ::close(terminal_);
}

void QuorProcess::read_output(int out_fd, int err_fd) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out_, &err_};
  char block[4096];
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, block, sizeof block);
      // A pipe reports its end with 0, a Linux pseudo-terminal with an error once the last slave
      // is closed, so both end the stream. The fd is then set to -1, which poll skips.
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
        continue;
      }
      std::lock_guard lock(mu_);
      sinks[i]->append(block, static_cast<std::size_t>(n));
      changed_.notify_all();
    }
  }
}

std::string QuorProcess::out() const {
  std::lock_guard lock(mu_);
  return out_;
}

std::string QuorProcess::err() const {
  std::lock_guard lock(mu_);
  return err_;
}

// The whole output is recounted after each append, without overlaps: "aaaa" holds "aa" twice. Text
// that arrived before the call counts, so a needle already printed returns at once.
bool QuorProcess::wait_for_output(std::string_view needle, std::chrono::milliseconds limit, int times) {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, limit, [&] {
    int found = 0;
    for (auto at = out_.find(needle); at != std::string::npos; at = out_.find(needle, at + needle.size())) ++found;
    return found >= times;
  });
}

void QuorProcess::signal(int sig) {
  if (!exit_code_) ::kill(pid_, sig);
}

std::optional<int> QuorProcess::wait_exit(std::chrono::milliseconds limit) {
  if (exit_code_) return exit_code_;
  int status = 0;
  const bool ended = eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
  if (!ended) return std::nullopt;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Joining here makes out() and err() final, which checks on the last line printed depend on.
  if (reader_.joinable()) reader_.join();  // the pipes end with the process
  return exit_code_;
}

QuorResult run_quor(const QuorRun& run) {
  QuorProcess p(run);
  QuorResult r;
  // A run still going after 60 s gives -1 with the output so far, and is killed when `p` goes out
  // of scope.
  r.exit_code = p.wait_exit(std::chrono::seconds(60)).value_or(-1);
  r.out = p.out();
  r.err = p.err();
  return r;
}

pid_t daemon_pid(const std::string& output, std::string_view name) {
  const std::string marker = "[quor] " + std::string(name) + " daemon running (PID ";
  const auto at = output.find(marker);
  return at == std::string::npos ? -1 : static_cast<pid_t>(std::atoi(output.c_str() + at + marker.size()));
}

bool port_accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

bool process_gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The program name stands in parentheses and may itself contain ')' or spaces, so the last one
  // is used. In "42 (a) b) Z 1" the state two places after it is Z, a zombie. An empty line means
  // the process vanished after the kill check.
  const auto paren = line.rfind(')');
  return paren == std::string::npos || (paren + 2 < line.size() && line[paren + 2] == 'Z');
}

}  // namespace quor::test
