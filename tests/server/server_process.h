// Test support for dravel-server: small shell-script routes and a real dravel-server
// process on a free port (-p 0, read back from its start-up line) with its log in a file,
// stopped and reaped at the end.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "tests/support/temp_dir.h"

namespace server_test {

using quor::test::TempDir;

// Writes `script` (a /bin/sh body) to `path` with mode `mode`, creating its parents.
void write_script(const std::filesystem::path& path, const std::string& script, int mode = 0755);
std::string read_file(const std::filesystem::path& path);

struct ServerStart {
  ServerStart(std::filesystem::path dir, std::vector<std::string> more_settings = {},
              std::vector<std::string> more_environment = {})
      : route_dir(std::move(dir)), settings(std::move(more_settings)), extra_environment(std::move(more_environment)) {}

  std::filesystem::path route_dir;
  std::vector<std::string> settings;           // more -e pairs
  std::vector<std::string> extra_environment;  // KEY=VALUE added to the server's environment
  std::optional<rlim_t> descriptor_limit;      // RLIMIT_NOFILE (soft and hard) of the server
};

class ServerProcess {
 public:
  // Starts dravel-server with -p 0 and waits for its start-up line; the log goes to
  // `log_path`. Fails the test (and leaves port() at 0) when it does not start.
  ServerProcess(const ServerStart& start, std::filesystem::path log_path);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  std::string log() const;
  // The log line for a request is written just after the answer: waits up to 5 s for it.
  bool wait_for_log(const std::string& text) const;
  // Sends `sig` and waits up to `wait` for the exit; the wait status, none on time-out.
  std::optional<int> signal_and_wait(int sig, std::chrono::milliseconds wait);

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::filesystem::path log_path_;
};

// A process that still runs (zombies count as gone: they have been killed).
bool process_alive(pid_t pid);
// Waits up to `wait` for `pid` to be gone.
bool wait_gone(pid_t pid, std::chrono::milliseconds wait);

// Sends `bytes` on a fresh connection to 127.0.0.1:port and returns everything the server
// writes until it closes the connection (or 15 s pass).
std::string raw_exchange(int port, const std::string& bytes);
// The status code of a raw HTTP response, 0 when there is none.
int status_of(const std::string& response);

// A connection to 127.0.0.1:port from `source_ip` (a loopback address such as 127.0.0.2,
// so that one machine can play several peers); an invalid descriptor when it fails.
UniqueFd connect_from(int port, const std::string& source_ip = "127.0.0.1");

struct RawReply {
  std::string text;                   // everything the server wrote
  bool closed = false;                // the server closed the connection within the wait
  std::chrono::milliseconds took{0};  // until closed or the wait ended
};
// Sends `bytes` from `source_ip`, then (with `half_close`) shuts down the sending side, and
// reads until the server closes or `wait` passes.
RawReply raw_request(int port, const std::string& bytes, std::chrono::milliseconds wait,
                     const std::string& source_ip = "127.0.0.1", bool half_close = false);
// How many responses (status lines) `text` holds.
int count_answers(const std::string& text);

// User plus system CPU time of a process so far, in clock ticks.
long cpu_ticks(pid_t pid);

// "KEY=VALUE" lines of a route's output body turned into a map.
std::map<std::string, std::string> parse_env_lines(const std::string& text);

// Runs dravel-server with `args` and returns its exit status (stderr kept in `err`).
int run_server_command(const std::vector<std::string>& args, std::string& err);

std::string server_binary();

}  // namespace server_test
