// QuorProcess: runs the real dravel-quor binary for a process-level test, with its own
// environment and standard input, and collects what it prints. A process still running
// when the object goes away is killed and reaped.
//
//   QuorProcess q({.args = {"-P", "pw", "--api-port", std::to_string(port)},
//                  .env = {"QUOR_DATA_DIR=" + dir}});
//   ASSERT_TRUE(q.wait_for_output("[quor] Press Ctrl+C to stop."));
//   q.signal(SIGINT);
//   EXPECT_EQ(q.wait_exit(), 0);
//
// The environment is the test's own without any QUOR_ variable, proxy setting or systemd
// service variable, with no configuration file (QUOR_SYSTEM_CONFIG=/dev/null and an
// XDG_CONFIG_HOME that does not exist), and `env` applied on top ("NAME=VALUE" sets, a
// bare "NAME" removes).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quor::test {

struct QuorRun {
  std::vector<std::string> args = {};
  std::vector<std::string> env = {};
  std::optional<std::string> input = {};  // standard input; none: /dev/null
  std::string program = QUOR_BIN_DIR "/dravel-quor";
  std::string argv0 = {};  // empty: the program path
  // Standard input, output and error on a pseudo-terminal instead (input then comes from
  // type(); everything printed shows up in out(), with the terminal's echo).
  bool terminal = false;
};

class QuorProcess {
 public:
  explicit QuorProcess(const QuorRun& run);
  ~QuorProcess();
  QuorProcess(const QuorProcess&) = delete;
  QuorProcess& operator=(const QuorProcess&) = delete;

  pid_t pid() const { return pid_; }
  std::string out() const;
  std::string err() const;
  // Waits until standard output holds `needle` `times` times.
  bool wait_for_output(std::string_view needle, std::chrono::milliseconds limit = std::chrono::seconds(20),
                       int times = 1);
  void signal(int sig);
  // Types on the terminal (QuorRun::terminal).
  void type(std::string_view text);
  // The exit code (128 + signal when killed), or none when still running after `limit`.
  std::optional<int> wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(20));

 private:
  void read_output(int out_fd, int err_fd);
  pid_t pid_ = -1;
  int terminal_ = -1;  // pseudo-terminal master, for type()
  std::optional<int> exit_code_;
  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::string out_, err_;
  std::thread reader_;
};

struct QuorResult {
  int exit_code = -1;
  std::string out, err;
};

// Runs dravel-quor to its end (at most 60 s).
QuorResult run_quor(const QuorRun& run);

// The pid after "[quor] <name> daemon running (PID " in `output`, or -1.
pid_t daemon_pid(const std::string& output, std::string_view name);

// True while something accepts TCP connections on 127.0.0.1:`port`.
bool port_accepts(int port);

// True when `pid` no longer runs (gone, or a zombie nobody reaped yet).
bool process_gone(pid_t pid);

// Polls `condition` every 50 ms until it holds or `limit` passes.
template <typename F>
bool eventually(F condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace quor::test
