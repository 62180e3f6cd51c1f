// The server facing bad input, bad routes and bad clients: it refuses clearly, kills what
// overstays, and keeps serving.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "tests/server/server_process.h"

namespace server_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The smallest good answer. Added to the scripts that leave a marker, it makes a forbidden route
// that does run answer 200, so both the status and the marker give it away.
constexpr const char* kOk = "printf 'Content-Type: text/plain\\r\\n\\r\\nok'\n";

// A route directory next to an executable outside it that must never run: running it
// leaves a marker file.
class SafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    marker_ = root_ / "ran-outside";
    // Executable and able to answer, so nothing but the server's own path checks keeps it from
    // running.
    write_script(root_ / "outside/secret", "touch '" + marker_.string() + "'\n" + kOk);
    write_script(root_ / "routes/ok", kOk);
    write_script(root_ / "routes/sub/ok", kOk);
    // Mode 0644 makes this a good script without an execute bit.
    write_script(root_ / "routes/noexec", kOk, 0644);
    write_script(root_ / "routes/.hidden", "touch '" + marker_.string() + "'\n" + kOk);
    // Three kinds of link: an absolute one to a file outside, a relative one to a directory
    // outside (resolved from routes/, where the link lies), and one whose target stays within the
    // route directory.
    fs::create_symlink(root_ / "outside/secret", root_ / "routes/link");
    fs::create_symlink("../outside", root_ / "routes/out");
    fs::create_symlink(root_ / "routes/ok", root_ / "routes/inside-link");
  }

  // Sends the target as raw bytes, because a client library might tidy or encode "..", "%2e" or a
  // long path before the server sees it. Returns the status alone.
  int get(const ServerProcess& server, const std::string& target) {
    return status_of(
        raw_exchange(server.port(), "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  }

  TempDir dir_;
  const std::filesystem::path root_{dir_.path()};
  // Must not exist after a test in which no marked script may run; SetUp gives the path but does
  // not create the file.
  fs::path marker_;
};

TEST_F(SafetyTest, NothingOutsideTheRouteDirectoryRuns) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  // Dot segments are refused with 400 and not resolved, even in "/./ok", which would lead to a
  // real route. They are recognised in encoded form too, as are encoded control characters.
  // Well-formed paths that name nothing runnable get 404, so the client does not learn whether a
  // file is there. Overlong ones get 414.
  const std::vector<std::pair<std::string, int>> cases = {
      {"/../outside/secret", 400},
      {"/sub/../../outside/secret", 400},
      {"/%2e%2e/outside/secret", 400},
      {"/%2E%2e/outside/secret", 400},
      {"/sub/..%2f..%2foutside/secret", 400},
      {"/./ok", 400},
      {"/ok%00", 400},
      {"/ok%0a", 400},
      {"/link", 404},        // symbolic link to a file outside
      {"/out/secret", 404},  // symbolic link to a directory outside
      {"/noexec", 404},      // no execute bit
      {"/sub", 404},         // a directory
      {"/.hidden", 404},
      {"/sub/.hidden", 404},
      {"/%2fetc/passwd", 404},
      {"/ok~", 404},
      {"/" + std::string(600, 'a'), 414},
      {"/" + std::string(10000, 'a'), 414},
  };
  for (const auto& [target, status] : cases) {
    EXPECT_EQ(get(server, target), status) << target.substr(0, 60);
  }
  // A status could be right even if the script had run, so its side effect is checked as well.
  EXPECT_FALSE(fs::exists(marker_));
  EXPECT_EQ(get(server, "/inside-link"), 200);  // a link that stays inside is fine
  EXPECT_EQ(get(server, "/sub/ok"), 200);
}

TEST_F(SafetyTest, PeersOutsideTheWhitelistGet403AndNoRouteRuns) {
  // Replaces the plain route with one that leaves the marker, so a run can be seen even when the
  // client gets 403.
  write_script(root_ / "routes/ok", "touch '" + marker_.string() + "'\n" + kOk);
  {
    ServerProcess server({root_ / "routes", {"SERVER_IP_WHITELIST=127.0.0.2, 10.0.0.1"}}, root_ / "log");
    httplib::Client c("127.0.0.1", server.port());
    const auto res = c.Post("/ok", "body", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    EXPECT_FALSE(fs::exists(marker_));
  }
  ServerProcess server({root_ / "routes", {"SERVER_IP_WHITELIST=127.0.0.1"}}, root_ / "log2");
  httplib::Client c("127.0.0.1", server.port());
  EXPECT_EQ(c.Get("/ok")->status, 200);
  // The same script does leave its marker for an allowed peer, which gives the earlier check for
  // its absence its meaning.
  EXPECT_TRUE(fs::exists(marker_));
}

TEST_F(SafetyTest, BrokenRoutesGet502AndTheServerCarriesOn) {
  // The first group has no usable head: a line without a colon, no blank line, no output, or a
  // status that is not three digits. crash and failing send a complete head and part of a body
  // before they fail. They must give 502 as well, so the server cannot pass the 200 on before it
  // knows how the route ended.
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"garbage", "echo 'hello world'\necho\necho body\n"},
      {"json", "printf '{\"ok\":true}'\n"},
      {"nohead", "printf 'Content-Type: text/plain\\r\\n'\n"},
      {"empty", "exit 0\n"},
      {"badstatus", "printf 'Status: 99\\r\\n\\r\\n'\n"},
      {"crash", "printf 'Content-Type: text/plain\\r\\n\\r\\npartial'\nkill -SEGV $$\n"},
      {"failing", "printf 'Content-Type: text/plain\\r\\n\\r\\nhalf'\nexit 3\n"},
      {"badinterpreter", ""},
  };
  // The empty script for badinterpreter only creates the file with its execute bit. The next line
  // replaces the content and keeps the mode, so the file looks runnable but starting it fails.
  for (const auto& [name, script] : routes) write_script(root_ / "routes" / name, script);
  { std::ofstream(root_ / "routes/badinterpreter") << "#!/nonexistent/shell\n"; }
  ServerProcess server({root_ / "routes"}, root_ / "log");
  httplib::Client c("127.0.0.1", server.port());
  for (const auto& [name, script] : routes) {
    const auto res = c.Get("/" + name);
    ASSERT_TRUE(res) << name;
    EXPECT_EQ(res->status, 502) << name;
    // Asked after each broken route on its own, so a failure here names the one that did the
    // damage.
    const auto ok = c.Get("/ok");
    ASSERT_TRUE(ok) << "after " << name;
    EXPECT_EQ(ok->body, "ok");
  }
}

TEST_F(SafetyTest, RouteOverTheTimeLimitIsKilledWithItsChildrenAndGets504) {
  // The shell notes its own process id and that of a background sleep, then waits, so two
  // processes are alive when the limit strikes.
  write_script(root_ / "routes/slow", "echo $$ > '" + (root_ / "route.pid").string() +
                                          "'\n"
                                          "sleep 60 &\n"
                                          "echo $! > '" +
                                          (root_ / "child.pid").string() +
                                          "'\n"
                                          "wait\n");
  ServerProcess server({root_ / "routes", {"SERVER_SCRIPT_TIMEOUT=1"}}, root_ / "log");
  httplib::Client c("127.0.0.1", server.port());
  // Longer than the route's limit of one second, so the 504 comes from the server before the
  // client gives up.
  c.set_read_timeout(20, 0);
  const auto started = std::chrono::steady_clock::now();
  const auto res = c.Get("/slow");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 504);
  // Far below the 60 seconds of the sleep: the server must not wait for the route to finish by
  // itself.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  const pid_t route = std::stoi(read_file(root_ / "route.pid"));
  const pid_t child = std::stoi(read_file(root_ / "child.pid"));
  EXPECT_TRUE(wait_gone(route, 2000ms));
  // Checked apart from the shell, because killing only the shell would leave the sleep running.
  EXPECT_TRUE(wait_gone(child, 2000ms));
  EXPECT_EQ(c.Get("/ok")->status, 200);
}

TEST_F(SafetyTest, RoutesDieWithTheServer) {
  // exec puts sleep in the place of the shell, so the process id in the file is that of the
  // process that has to die.
  write_script(root_ / "routes/slow", "echo $$ > \"$PIDFILE\"\nexec sleep 60\n");
  // On SIGTERM a server can still clean up after itself. SIGKILL gives it no chance to, so the
  // route's end must then come about without any further step by the server.
  for (int sig : {SIGTERM, SIGKILL}) {
    const auto pidfile = root_ / ("route-" + std::to_string(sig) + ".pid");
    ServerProcess server({root_ / "routes", {"PIDFILE=" + pidfile.string()}}, root_ / "log");
    // Runs in a thread of its own since the route would take 60 seconds to finish; its result does
    // not matter.
    auto pending = std::async(std::launch::async, [&server] {
      httplib::Client c("127.0.0.1", server.port());
      c.Get("/slow");
    });
    const auto until = std::chrono::steady_clock::now() + 10s;
    // The signal must not go out before the route runs, or there would be nothing to outlive the
    // server.
    while (read_file(pidfile).empty() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(10ms);
    }
    const auto text = read_file(pidfile);
    ASSERT_FALSE(text.empty());
    const pid_t route = std::stoi(text);
    const auto status = server.signal_and_wait(sig, 5000ms);
    ASSERT_TRUE(status) << "server did not stop on signal " << sig;
    // Only an orderly stop has an exit code to check; a process ended by SIGKILL has none.
    if (sig == SIGTERM) {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
    EXPECT_TRUE(wait_gone(route, 2000ms)) << "route outlived the server, signal " << sig;
    pending.wait();
  }
}

TEST_F(SafetyTest, RoutesBeyondTheLimitWaitForASlot) {
  const auto trace = root_ / "trace";
  // Notes its start and its end around a pause of 0.3 seconds, so runs that overlap would mix
  // their lines in the trace.
  write_script(root_ / "routes/step",
               "echo start >> '" + trace.string() + "'\nsleep 0.3\necho end >> '" + trace.string() + "'\n" + kOk);
  ServerProcess server({root_ / "routes", {"SERVER_MAX_ROUTES=1"}}, root_ / "log");
  std::vector<std::future<int>> requests;
  for (int i = 0; i < 3; ++i) {
    requests.push_back(std::async(std::launch::async, [&server] {
      httplib::Client c("127.0.0.1", server.port());
      c.set_read_timeout(20, 0);
      const auto res = c.Get("/step");
      // 0 stands for a request without any answer, so it cannot be taken for a status.
      return res ? res->status : 0;
    }));
  }
  // get() waits for each request, so all three runs have written their lines before the trace is
  // read.
  for (auto& r : requests) EXPECT_EQ(r.get(), 200);
  // One slot forces strict pairs. With two runs at once, a second start would appear before the
  // first end. Which client came first cannot be seen and does not matter.
  EXPECT_EQ(read_file(trace), "start\nend\nstart\nend\nstart\nend\n");
}

TEST_F(SafetyTest, SlowAndIdleClientsDoNotBlockOthersAndAreCutOff) {
  // The four slow clients below are as many as this setting names, and an ordinary client must
  // still be served beside them.
  ServerProcess server({root_ / "routes", {"SERVER_MAX_CONNECTIONS=4"}}, root_ / "log");
  // Returns a plain blocking socket that the test closes itself.
  auto connect_to = [&server] {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  };
  // Two clients send half a header, one more trickles a byte at a time, one sends nothing.
  std::vector<int> slow;
  for (int i = 0; i < 2; ++i) {
    slow.push_back(connect_to());
    // The blank line that would end the head does not follow, so the server is left waiting.
    // MSG_NOSIGNAL turns a write to a closed connection into an error; a SIGPIPE would end the
    // test program.
    send(slow.back(), "GET /ok HTTP/1.1\r\nHost: x\r\n", 26, MSG_NOSIGNAL);
  }
  slow.push_back(connect_to());
  const int idle = connect_to();
  // After the start of the head it sends 'z' without end, one byte every 200 ms. Each byte is a
  // sign of life, so a limit on the pause between reads would not catch it; the server has to
  // limit the time for the whole head. The loop ends on request or when sending fails.
  std::jthread trickle([fd = slow.back()](std::stop_token stop) {
    const std::string head = "GET /ok HTTP/1.1\r\nX-Slow: ";
    for (std::size_t i = 0; !stop.stop_requested(); ++i) {
      const char c = i < head.size() ? head[i] : 'z';
      if (send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
      std::this_thread::sleep_for(200ms);
    }
  });

  httplib::Client c("127.0.0.1", server.port());
  // The ordinary client may not wait long for its answer: over five seconds without data counts as
  // being blocked.
  c.set_read_timeout(5, 0);
  for (int i = 0; i < 3; ++i) {
    const auto res = c.Get("/ok");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }

  // Every slow connection is closed by the server well before its client would finish.
  const auto started = std::chrono::steady_clock::now();
  for (int fd : {slow[0], slow[1], slow[2], idle}) {
    char buf[4096];
    // The test's own guard: if the server does not close, recv returns -1 after 25 seconds, which
    // fails the check for 0, an orderly close.
    timeval tv{25, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ssize_t n;
    std::string said;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) said.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(n, 0) << "connection not closed by the server";
    // A client halfway through its head is told why; an idle one is just closed.
    EXPECT_EQ(status_of(said), fd == idle ? 0 : 408) << said;
  }
  // Covers all four connections together, so their time limits must run side by side and not one
  // after the other.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  // The thread has to end before the sockets are closed. The system may give a closed number to a
  // new connection, and the thread would then write into that one.
  trickle.request_stop();
  trickle.join();
  for (int fd : {slow[0], slow[1], slow[2], idle}) close(fd);

  // The workers are free again.
  const auto res = c.Get("/ok");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST_F(SafetyTest, OversizedHeadsAndAmbiguousFramingAreRefused) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  std::string many_headers = "GET /ok HTTP/1.1\r\nHost: x\r\n";
  // Each line is short, between 24 and 27 bytes, but 2000 of them come to about 53 KB. It is the
  // head as a whole that is too large here, hence 431, while the single overlong header below gets
  // 400.
  for (int i = 0; i < 2000; ++i) many_headers += "X-Filler-" + std::to_string(i) + ": 0123456789\r\n";
  many_headers += "\r\n";
  // A length beside chunked, two different lengths, a coding that is not chunked and a negative
  // length all leave it open where the body ends. If a proxy in front chose another end than the
  // server, the rest could pass for a second request, so these are refused and not guessed at. The
  // last case is a method the server does not know.
  const std::vector<std::pair<std::string, int>> cases = {
      {many_headers, 431},
      {"GET /ok HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(9000, 'a') + "\r\n\r\n", 400},
      {"POST /ok HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n"
       "0\r\n\r\n",
       400},
      {"POST /ok HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400},
      {"POST /ok HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n", 400},
      {"POST /ok HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", 400},
      {"BREW /ok HTTP/1.1\r\nHost: x\r\n\r\n", 400},
  };
  for (const auto& [request, status] : cases) {
    // Every request has a connection of its own, so a refusal that closes one does not affect the
    // next.
    EXPECT_EQ(status_of(raw_exchange(server.port(), request)), status) << request.substr(0, 80);
  }
  httplib::Client c("127.0.0.1", server.port());
  EXPECT_EQ(c.Get("/ok")->status, 200);
}

}  // namespace
}  // namespace server_test
