// dravel-quor under systemd, as systemd meets it: the notification socket gets READY=1 once
// both daemons answer, WATCHDOG=1 while they do and STOPPING=1 on shutdown; with the
// output on the journal, lines carry priority prefixes and no time stamps of their own.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/unique_fd.h"
#include "tests/launcher/quor_process.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace quor::test;

// A datagram socket where the launcher sends its notifications, as systemd's is.
class NotifySocket {
 public:
  explicit NotifySocket(std::string path)
      : path_(std::move(path)), fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path_.copy(addr.sun_path, sizeof addr.sun_path - 1);
    if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind");
  }
  const std::string& path() const { return path_; }
  // The next message, or none within `limit`.
  std::optional<std::string> next(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    pollfd p{fd_.get(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) != 1) return std::nullopt;
    char buf[4096];
    const ssize_t n = ::recv(fd_.get(), buf, sizeof buf, 0);
    if (n < 0) return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
  }

 private:
  std::string path_;
  UniqueFd fd_;
};

bool answers(int port, const char* path) { return http_request(port, "GET", path).status == 200; }

class Notify : public ::testing::Test {
 protected:
  Notify() {
    while (web_ == api_) web_ = free_port();
    while (demo_ == api_ || demo_ == web_) demo_ = free_port();
  }
  std::vector<std::string> args() const {
    return {"-P",
            "pw",
            "--demo",
            "--api-port",
            std::to_string(api_),
            "-p",
            std::to_string(web_),
            "--demo-port",
            std::to_string(demo_)};
  }
  std::vector<std::string> env() const {
    return {"QUOR_DATA_DIR=" + dir_ / "data", "QUOR_CACHE_DIR=" + dir_ / "cache"};
  }
  TempDir dir_{"launcher-notify"};
  int api_ = free_port();
  int web_ = free_port();
  int demo_ = free_port();
};

TEST_F(Notify, ReadyOnceBothAnswerThenWatchdogThenStopping) {
  NotifySocket sd(dir_ / "notify");
  auto e = env();
  e.push_back("NOTIFY_SOCKET=" + sd.path());
  e.push_back("WATCHDOG_USEC=400000");
  QuorProcess q({.args = args(), .env = e});
  const auto ready = sd.next();
  ASSERT_TRUE(ready) << q.out() << q.err();
  EXPECT_TRUE(ready->starts_with("READY=1\n")) << *ready;
  // Told only once both daemons answer.
  EXPECT_TRUE(answers(api_, "/api/ping"));
  EXPECT_TRUE(answers(web_, "/healthz"));
  const auto ping = sd.next(std::chrono::seconds(10));
  ASSERT_TRUE(ping);
  EXPECT_EQ(*ping, "WATCHDOG=1");

  q.signal(SIGTERM);
  std::optional<std::string> message;
  while ((message = sd.next(std::chrono::seconds(10))) && *message == "WATCHDOG=1") {
  }
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->starts_with("STOPPING=1")) << *message;
  EXPECT_EQ(q.wait_exit(), 0);
}

// The journal: JOURNAL_STREAM names the launcher's own standard output (a shell finds out
// which pipe that is, then becomes the launcher).
TEST_F(Notify, JournalLinesCarryPrioritiesAndNoTimeStamps) {
  std::string command = "JOURNAL_STREAM=$(stat -L -c %d:%i /proc/$$/fd/1) exec " QUOR_BIN_DIR "/dravel-quor";
  for (const auto& a : args()) command += " '" + a + "'";
  QuorProcess q({.args = {"-c", command}, .env = env(), .program = "/bin/sh"});
  ASSERT_TRUE(q.wait_for_output("<6>[quor] Press Ctrl+C to stop.\n")) << q.out() << q.err();
  ASSERT_TRUE(eventually([&] { return answers(api_, "/api/ping"); }));
  ASSERT_TRUE(q.wait_for_output("<6>[api] 127.0.0.1 \"GET /api/ping\" 200 ")) << q.out();
  q.signal(SIGTERM);
  EXPECT_EQ(q.wait_exit(), 0);
  EXPECT_NE(q.out().find("<6>[quor] Shutting down...\n"), std::string::npos) << q.out();
  EXPECT_TRUE(q.out().ends_with("<6>[quor] Stopped.\n")) << q.out();
  // Every line has its prefix.
  std::size_t at = 0;
  const std::string out = q.out();
  while (at < out.size()) {
    EXPECT_EQ(out.compare(at, 3, "<6>"), 0) << out.substr(at, out.find('\n', at) - at);
    at = out.find('\n', at);
    if (at == std::string::npos) break;
    ++at;
  }

  // Errors go out as such.
  std::string refused = "JOURNAL_STREAM=$(stat -L -c %d:%i /proc/$$/fd/2) exec " QUOR_BIN_DIR "/dravel-quor";
  const auto result = run_quor({.args = {"-c", refused}, .env = env(), .program = "/bin/sh"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.err.starts_with("<3>dravel-quor: a password is required.\n<3>  dravel-quor -P")) << result.err;
}

// A daemon's errors keep their priority in the journal: its standard error is an error, a
// line's own sd-daemon prefix wins; and its end is an error with its exit code or signal.
TEST_F(Notify, DaemonErrorsAndEndsCarryTheirPriority) {
  TempDir dir("launcher-journal");
  const std::string server = dir / "standin";
  std::ofstream(server) << "#!/bin/sh\n"
                           "echo plain\n"
                           "echo '<4>careful'\n"
                           "echo oops >&2\n"
                           "echo '<4>warned' >&2\n"
                           "if [ -e \"$0.ran\" ]; then kill -KILL $$; fi\n"
                           ": > \"$0.ran\"\n"
                           "exit 3\n";
  ::chmod(server.c_str(), 0755);
  std::filesystem::create_directories(dir / "api");
  const std::vector<std::string> run_args = {"-P",        "pw",        "--api-only", "--server-bin",      server,
                                             "--api-dir", dir / "api", "--api-port", std::to_string(api_)};
  for (const bool journal : {true, false}) {
    std::filesystem::remove(server + ".ran");
    std::string command = std::string(journal ? "JOURNAL_STREAM=$(stat -L -c %d:%i /proc/$$/fd/1) " : "") +
                          "exec " QUOR_BIN_DIR "/dravel-quor";
    for (const auto& a : run_args) command += " '" + a + "'";
    QuorProcess q({.args = {"-c", command}, .env = env(), .program = "/bin/sh"});
    ASSERT_TRUE(eventually([&] { return q.err().find("(killed by signal 9 (SIGKILL))\n") != std::string::npos; },
                           std::chrono::seconds(20)))
        << q.out() << q.err();
    q.signal(SIGTERM);
    EXPECT_EQ(q.wait_exit(), 0);
    const std::string p = journal ? "<6>" : "", w = journal ? "<4>" : "", e = journal ? "<3>" : "";
    for (const std::string& line :
         {p + "[api] plain\n", w + "[api] careful\n", e + "[api] oops\n", w + "[api] warned\n"}) {
      EXPECT_NE(q.out().find(line), std::string::npos) << line << q.out();
    }
    EXPECT_NE(q.err().find(e + "[quor] api daemon ended (exit code 3)\n"), std::string::npos) << q.err();
    EXPECT_NE(q.err().find(e + "[quor] api daemon ended (killed by signal 9 (SIGKILL))\n"), std::string::npos)
        << q.err();
  }
}

}  // namespace
