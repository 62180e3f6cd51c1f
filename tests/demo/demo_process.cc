/*
 * Runs the demo binary as a child process for the tests and collects what it prints. A DemoProcess
 * keeps it running: the constructor waits for the listening line to learn the port, a reader
 * thread gathers the output under a mutex, and stop() ends the child and then joins the thread.
 * run_demo() instead reads on the calling thread until the child finishes. Both start it through
 * spawn(), whose caller must reap the pid and close the read end.
 */
#include "tests/demo/demo_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <regex>
#include <stdexcept>

#include "tests/support/child_args.h"

namespace quor::test {

namespace {

const std::string kDemoBin = QUOR_BIN_DIR "/dravel-demo";

int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Starts the demo with standard output and error on a pipe; returns the pid and read end.
std::pair<pid_t, int> spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  int fds[2];
  // Both pipe ends close on exec, but the dup2 copies made for the child's stdout and stderr do
  // not carry the flag. A child started at the same time thus inherits no stray write end, which
  // would hold back end of file.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  std::vector<std::string> argv_text = {kDemoBin};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv = quor::test::c_array(argv_text);
  std::vector<std::string> env_text = quor::test::environment_plus(env);
  std::vector<char*> envp = quor::test::c_array(env_text);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, kDemoBin.c_str(), &actions, nullptr, argv.data(), envp.data());
  // The parent's write end is closed below too: read() reports end of file only once every copy is
  // gone.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    throw std::runtime_error("cannot start " + kDemoBin);
  }
  return {pid, fds[0]};
}

}  // namespace

DemoProcess::DemoProcess(std::vector<std::string> args, std::vector<std::string> env) {
  // Port 0 lets the system pick a free port, so several demos can run side by side.
  args.insert(args.begin(), {"--port", "0"});
  const auto [pid, fd] = spawn(args, env);
  pid_ = pid;
  // Starts before the wait below, which needs the output, and keeps the pipe from filling up and
  // blocking the demo. The thread takes over fd and closes it.
  reader_ = std::thread([this, fd = fd] { drain(fd); });
  static const std::regex kListening(R"(listening on http://[^ :]+:(\d+))");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (port_ == 0) {
    {
      std::lock_guard lock(mu_);
      std::smatch m;
      if (std::regex_search(output_, m, kListening)) port_ = std::stoi(m[1]);
    }
    if (port_ != 0) break;
    int status = 0;
    // waitpid() has reaped the child, so pid_ is cleared. A constructor that throws does not run
    // its own destructor, so the thread must be joined here: destroying a joinable std::thread
    // ends the program. The join also completes the output for the message.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      reader_.join();
      throw std::runtime_error("dravel-demo exited before listening: " + output());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      stop();
      throw std::runtime_error("dravel-demo did not listen within 10 s: " + output());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

DemoProcess::~DemoProcess() { stop(); }

void DemoProcess::drain(int fd) {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Locked only after read() returns, so a blocked read never keeps output() waiting.
    std::lock_guard lock(mu_);
    output_.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
}

HttpResult DemoProcess::request(const std::string& method, const std::string& target, const std::string& body,
                                const std::vector<std::pair<std::string, std::string>>& headers) const {
  return http_request(port_, method, target, headers, body);
}

// Asks with SIGTERM, and after 2 s forces with SIGKILL (status 137). It can be called again, as
// the destructor does: pid_ is then -1, the thread is no longer joinable, and the stored status is
// returned.
int DemoProcess::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    exit_status_ = decode_status(status);
    pid_ = -1;
  }
  if (reader_.joinable()) reader_.join();
  return exit_status_;
}

std::string DemoProcess::output() const {
  std::lock_guard lock(mu_);
  return output_;
}

std::pair<int, std::string> run_demo(const std::vector<std::string>& args) {
  const auto [pid, fd] = spawn(args, {});
  std::string out;
  char buf[4096];
  // A demo that unexpectedly keeps running is killed after 10 s (status 128 + SIGKILL).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // Worked out afresh in each round, so the 10 s limit the whole run and not each wait for
    // output.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) == 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {decode_status(status), out};
}

}  // namespace quor::test
