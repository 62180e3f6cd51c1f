/*
 * Runs the real server as a child process and talks to it over loopback sockets, so that tests
 * judge it from outside by its replies, its log and its /proc entries. ServerProcess and
 * run_server_command both start the child through spawn_server and reap it through wait_for, which
 * polls so that a hung server cannot hang the test. The constructor finds the port by reading the
 * log the child writes, and the request helpers take that port. A positive pid_ means a child not
 * yet reaped.
 */
#include "tests/server/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/child_args.h"

namespace server_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void write_script(const fs::path& path, const std::string& script, int mode) {
  fs::create_directories(path.parent_path());
  {
    // The inner scope closes the file before anyone can run it: Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "#!/bin/sh\n" << script;
  }
  // chmod sets the mode exactly, where a mode given at creation would be cut by the umask.
  chmod(path.c_str(), static_cast<mode_t>(mode));
}

// A file that is missing or cannot be opened reads as an empty string; process_alive and cpu_ticks
// rely on this for a process that is gone.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string server_binary() { return std::string(QUOR_BIN_DIR) + "/dravel-server"; }

namespace {

// posix_spawn of the server with its output in `out_fd` (and stderr in `err_fd`).
pid_t spawn_server(const std::vector<std::string>& args, const std::vector<std::string>& extra_env, int out_fd,
                   int err_fd, std::optional<rlim_t> descriptor_limit = std::nullopt) {
  std::vector<std::string> argv_store = {server_binary()};
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  // The pointer arrays are built before fork because building them allocates memory, which the
  // child must not do if another thread held the allocator's lock at the fork.
  std::vector<char*> argv = quor::test::c_array(argv_store);
  std::vector<std::string> env_store = quor::test::environment_plus(extra_env);
  std::vector<char*> envp = quor::test::c_array(env_store);

  // fork rather than posix_spawn, for the death signal: a test program that dies halfway
  // must not leave a server behind. The child only makes system calls until execve.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // If the parent died before prctl took effect, no death signal would ever come, so the child
    // compares its parent with the pid saved before the fork. The signal is tied to the thread
    // that called fork: a server started from a short-lived thread dies with that thread.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    // dup2 leaves close-on-exec off on the copies, so 1 and 2 survive execve while the callers'
    // O_CLOEXEC originals close.
    if (dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(127);
    if (descriptor_limit) {
      const rlimit limit{*descriptor_limit, *descriptor_limit};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(127);
    }
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and stdio buffers inherited
    // from the test program, which would otherwise run or be written twice.
    _exit(127);
  }
  return pid;
}

// Returns the raw wait status once the child is reaped. The child is checked before the deadline,
// so a wait of 0 ms still makes one check.
std::optional<int> wait_for(pid_t pid, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  int status = 0;
  while (true) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    // A waitpid error, such as a child already reaped, gives the same empty result as a time-out.
    if (r < 0 || std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace

ServerProcess::ServerProcess(const ServerStart& start, fs::path log_path) : log_path_(std::move(log_path)) {
  std::vector<std::string> args = {"-p", "0", "-e", "SERVER_SCRIPT_DIR=" + start.route_dir.string()};
  for (const auto& s : start.settings) {
    args.push_back("-e");
    args.push_back(s);
  }
  // O_TRUNC matters when a path is used again: an old start-up line would yield the wrong port.
  // Output and errors share this one descriptor and its offset, so neither overwrites the other.
  const int fd = open(log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = spawn_server(args, start.extra_environment, fd, fd, start.descriptor_limit);
  close(fd);
  if (pid_ <= 0) {
    ADD_FAILURE() << "cannot start " << server_binary();
    return;
  }

  // Captures the port after an IPv4 or a bracketed IPv6 address: "listening on [::]:40123" gives
  // 40123.
  static const std::regex listening(R"(listening on (?:[0-9.]+|\[[0-9a-f:.]+\]):([0-9]+))");
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    std::smatch m;
    const auto text = log();
    if (std::regex_search(text, m, listening)) {
      port_ = std::stoi(m[1]);
      return;
    }
    // The server has exited and is now reaped, so pid_ is cleared to keep the destructor from
    // signalling a pid that may belong to another process. A server that is merely late keeps its
    // pid_ and is stopped by the destructor.
    if (wait_for(pid_, 0ms)) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  ADD_FAILURE() << "dravel-server did not start:\n" << log();
}

ServerProcess::~ServerProcess() {
  if (pid_ <= 0) return;
  if (!signal_and_wait(SIGTERM, 5000ms)) {
    kill(pid_, SIGKILL);
    wait_for(pid_, 5000ms);
  }
}

std::string ServerProcess::log() const { return read_file(log_path_); }

// Searches the whole log from its start on each round, so a line left by an earlier request also
// satisfies it.
bool ServerProcess::wait_for_log(const std::string& text) const {
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (log().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

std::optional<int> ServerProcess::signal_and_wait(int sig, std::chrono::milliseconds wait) {
  if (pid_ <= 0) return std::nullopt;
  kill(pid_, sig);
  auto status = wait_for(pid_, wait);
  // On a time-out pid_ stays set, so the caller or the destructor can signal again.
  if (status) pid_ = -1;
  return status;
}

bool process_alive(pid_t pid) {
  const auto stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The name in parentheses may itself hold spaces and parentheses, so the last ')' marks its end.
  // In "42 (sh) Z 1" it is at index 6 and the state at index 8.
  const auto paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

bool wait_gone(pid_t pid, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (process_alive(pid)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

std::string raw_exchange(int port, const std::string& bytes) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    // The server may answer and close before the whole request is sent (413, 400).
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      // A failed send only ends the sending; the reply is still read. MSG_NOSIGNAL turns a closed
      // peer into an error instead of a SIGPIPE that would kill the test program.
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    const auto until = std::chrono::steady_clock::now() + 15s;
    char buf[65536];
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd, POLLIN, 0};
      // Short polls let the loop recheck its deadline while the server is silent.
      if (poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      reply.append(buf, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  return reply;
}

UniqueFd connect_from(int port, const std::string& source_ip) {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source_ip.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding before connecting fixes the source address the server sees; the port is left at 0, so
  // the kernel picks one.
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    return {};
  }
  return fd;
}

RawReply raw_request(int port, const std::string& bytes, std::chrono::milliseconds wait, const std::string& source_ip,
                     bool half_close) {
  RawReply reply;
  // The clock starts before the connection is made, so both `wait` and `took` include connecting
  // and sending.
  const auto started = std::chrono::steady_clock::now();
  const auto fd = connect_from(port, source_ip);
  if (!fd) return reply;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  if (half_close) shutdown(fd.get(), SHUT_WR);
  const auto until = started + wait;
  char buf[65536];
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd.get(), POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = recv(fd.get(), buf, sizeof buf, 0);
    // A receive error such as a reset counts as closed, just like an orderly end.
    if (n <= 0) {
      reply.closed = true;
      break;
    }
    reply.text.append(buf, static_cast<std::size_t>(n));
  }
  reply.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  return reply;
}

int count_answers(const std::string& text) {
  static const std::regex status_line("HTTP/1\\.[01] [0-9]{3} ");
  return static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), status_line), std::sregex_iterator()));
}

long cpu_ticks(pid_t pid) {
  const auto stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto paren = stat.rfind(')');
  if (paren == std::string::npos) return -1;
  // The text now starts at the state, hence the count from 3. With utime 120 and stime 30 the
  // result is 150; a process that is gone gives -1 above.
  std::istringstream fields(stat.substr(paren + 2));
  std::string field;
  long ticks = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stol(field);
  }
  return ticks;
}

int status_of(const std::string& response) {
  static const std::regex status_line("^HTTP/1\\.[01] ([0-9]{3})");
  std::smatch m;
  return std::regex_search(response, m, status_line) ? std::stoi(m[1]) : 0;
}

std::map<std::string, std::string> parse_env_lines(const std::string& text) {
  std::map<std::string, std::string> vars;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    // Only the first '=' splits, so "A=b=c" maps A to "b=c". Lines without one are skipped, and
    // emplace keeps the first of duplicate keys.
    if (eq != std::string::npos) vars.emplace(line.substr(0, eq), line.substr(eq + 1));
  }
  return vars;
}

int run_server_command(const std::vector<std::string>& args, std::string& err) {
  TempDir dir;
  const auto err_path = dir / "stderr";
  const int fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = spawn_server(args, {}, null_fd, fd);
  close(fd);
  close(null_fd);
  if (pid <= 0) return -1;
  auto status = wait_for(pid, 10000ms);
  if (!status) {
    kill(pid, SIGKILL);
    wait_for(pid, 5000ms);
    return -1;
  }
  err = read_file(err_path);
  // This is the raw wait status: exit code 2 arrives as 512. A failed start or a time-out returns
  // -1 and leaves `err` untouched.
  return *status;
}

}  // namespace server_test
