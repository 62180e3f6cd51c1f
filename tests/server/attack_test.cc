// The server under attack from this machine: requests framed to be read two ways, clients
// outside the whitelist, slow and half-open clients, an address that hogs connections, and
// a process out of descriptors. Attackers connect from 127.0.0.2, the victim from 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "tests/server/server_process.h"
#include "tests/server/slow_heads.h"

namespace server_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kAttacker = "127.0.0.2";

// GoogleTest builds a new fixture for each test, and each test starts servers of its own on
// root_/routes, so connection counts and limits never carry over from one test to the next.
class AttackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every run of a route leaves a line in the trace, so a test sees what ran.
    write_script(root_ / "routes/ok", "echo \"$REQUEST_METHOD $REQUEST_URI\" >> '" + trace().string() +
                                          "'\nprintf 'Content-Type: text/plain\\r\\n\\r\\nok'\n");
    // With exec the shell becomes cat, which copies the request body from stdin to stdout. The
    // answer's body is therefore exactly the bytes the server passed to the route.
    write_script(root_ / "routes/echo", "printf 'Content-Type: application/octet-stream\\r\\n\\r\\n'\nexec cat\n");
    write_script(root_ / "routes/slow", "sleep 2\nprintf 'Content-Type: text/plain\\r\\n\\r\\nslow'\n");
  }

  // The file does not exist until the ok script runs for the first time, so a missing trace means
  // that route never ran.
  fs::path trace() const { return root_ / "trace"; }

  // The time a normal client on 127.0.0.1 waits for an answer from /ok.
  static std::chrono::milliseconds victim_wait(const ServerProcess& server, int* status) {
    // Connection: close asks the server to end the connection after its answer instead of keeping
    // it open for another request. The 10 s limit is well above the 1.5 s and 3 s bounds of the
    // callers, so an answer that is merely late fails on its time.
    const auto reply = raw_request(server.port(), "GET /ok HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 10s);
    *status = status_of(reply.text);
    return reply.took;
  }

  // Must stay declared before root_: members are initialized in the order of their declaration,
  // and root_ is made from dir_.path().
  TempDir dir_;
  const fs::path root_{dir_.path()};
};

struct Refusal {
  const char* name;
  std::string request;
  int status;
};

// Each case is sent to the same server, and the trace is checked once after the loop. A run of /ok
// by any case, as the outer request or as the smuggled one, would create the file and fail the
// test.
TEST_F(AttackTest, RequestsFramedTwoWaysAreRefusedAndClosed) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  // A complete request of 38 bytes. In the first case it follows a Content-Length of 38 with a
  // space before the colon: a parser that accepts the field takes these bytes as the body, while
  // one that ignores it sees a second request.
  const std::string smuggled = "GET /ok?smuggled HTTP/1.1\r\nHost: x\r\n\r\n";
  // In the folded case the line starts with a space, so one reader takes it as more of X-A and
  // another as a chunked encoding. In the chunk case the size 3 covers "abc", and the smuggled
  // request stands where the CRLF must be. The NUL is added as a std::string because a plain
  // literal would end at it.
  const std::vector<Refusal> cases = {
      {"space before colon",
       "POST /ok HTTP/1.1\r\nHost: x\r\nContent-Length : " + std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled,
       400},
      {"encoding with space and a length",
       "POST /ok HTTP/1.1\r\nHost: x\r\nTransfer-Encoding : chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n", 400},
      {"folded encoding",
       "POST /ok HTTP/1.1\r\nHost: x\r\nX-A: 1\r\n Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled, 400},
      {"chunk without its CRLF",
       "POST /ok HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc" + smuggled + "0\r\n\r\n", 400},
      {"line without colon", "GET /ok HTTP/1.1\r\nHost: x\r\nJunk\r\n\r\n", 400},
      {"nul in a field", "GET /ok HTTP/1.1\r\nHost: x\r\nX-A: a" + std::string(1, '\0') + "b\r\n\r\n", 400},
      {"bare CR in a field", "GET /ok HTTP/1.1\r\nHost: x\r\nX-A: a\rb\r\n\r\n", 400},
      {"bare LF line", "GET /ok HTTP/1.1\r\nHost: x\nTransfer-Encoding: chunked\r\n\r\n", 400},
      {"chunked on HTTP/1.0", "POST /ok HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
      {"TRACE", "TRACE /ok HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"CONNECT", "CONNECT example.com:443 HTTP/1.1\r\nHost: example.com\r\n\r\n", 400},
      {"OPTIONS *", "OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"36 KB request line", "GET /" + std::string(36 * 1024, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
      {"HTTP/2.0 request line", "GET /ok HTTP/2.0\r\nHost: x\r\n\r\n", 505},
  };
  for (const auto& c : cases) {
    const auto reply = raw_request(server.port(), c.request, 5s);
    EXPECT_EQ(status_of(reply.text), c.status) << c.name;
    // Two answers would mean that the bytes after the refused request were read as another
    // request.
    EXPECT_EQ(count_answers(reply.text), 1) << c.name;
    // Once the framing is in doubt the server can't tell where the next request starts, so the
    // connection must end with the refusal.
    EXPECT_TRUE(reply.closed) << c.name << ": the connection stays open";
  }
  EXPECT_FALSE(fs::exists(trace())) << read_file(trace());
  // Refused requests are logged too. The check waits, since the client can have its answer before
  // the line is in the log.
  EXPECT_TRUE(server.wait_for_log("\"TRACE /ok\" 400")) << server.log();
}

TEST_F(AttackTest, AbsoluteTargetsAreServedForOurOwnHostOnly) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  // The port is part of the host here: the absolute target and the Host field both carry it.
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  const auto own = raw_exchange(
      server.port(), "GET http://" + host + "/ok?x=1 HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(status_of(own), 200) << own;
  EXPECT_TRUE(own.ends_with("ok"));
  EXPECT_EQ(read_file(trace()), "GET /ok?x=1\n") << "the route sees the origin form";
  const auto other = raw_exchange(
      server.port(), "GET http://example.com/ok HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(status_of(other), 400) << "no proxying for another host";
  // The same single line as before: the refused request added nothing to the trace.
  EXPECT_EQ(read_file(trace()), "GET /ok?x=1\n");
}

// The chunks of 3 and 2 bytes must arrive at the route joined as "abcde", without sizes or the
// extension. The server must then find the start of the next request right after the last chunk.
TEST_F(AttackTest, WellFramedRequestsStillFlowInOrder) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  // A chunked body with an extension, then a pipelined request on the same connection.
  const auto reply = raw_request(server.port(),
                                 "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                                 "3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\n\r\n"
                                 "GET /ok?second HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                                 5s);
  EXPECT_EQ(count_answers(reply.text), 2) << reply.text;
  const auto first = reply.text.find("abcde");
  // The blank line in the pattern ties the match to the start of a body, so "ok" elsewhere in the
  // answers does not count.
  const auto second = reply.text.find("\r\n\r\nok");
  EXPECT_NE(first, std::string::npos) << reply.text;
  EXPECT_NE(second, std::string::npos) << reply.text;
  EXPECT_LT(first, second);
  // Only the ok script writes the trace, so the echo request leaves no line, and the exact match
  // shows that the pipelined request ran once.
  EXPECT_EQ(read_file(trace()), "GET /ok?second\n");
}

TEST_F(AttackTest, ExpectContinueGetsOneInterimAnswer) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  auto fd = connect_from(server.port());
  ASSERT_TRUE(fd);
  const std::string head =
      "POST /echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5\r\nConnection: close\r\n\r\n";
  // Only the head goes out, and the body is held back until the interim answer has been read.
  send(fd.get(), head.data(), head.size(), MSG_NOSIGNAL);
  char buf[4096];
  timeval tv{5, 0};
  // Without a timeout a server that never sends the interim answer would hang the test; with it
  // recv returns -1 after 5 s and the assertion below fails.
  setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  const ssize_t n = recv(fd.get(), buf, sizeof buf, 0);
  ASSERT_GT(n, 0);
  // The match is exact, so nothing but the interim answer may come before the body is sent.
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "HTTP/1.1 100 Continue\r\n\r\n");
  send(fd.get(), "hello", 5, MSG_NOSIGNAL);
  std::string rest;
  // The loop below ends with 0 when the server closes, as Connection: close asks, or with -1 after
  // 5 s of silence.
  ssize_t got;
  while ((got = recv(fd.get(), buf, sizeof buf, 0)) > 0) rest.append(buf, static_cast<std::size_t>(got));
  EXPECT_EQ(status_of(rest), 200) << rest;
  EXPECT_EQ(rest.find("100 Continue"), std::string::npos) << rest;
  EXPECT_TRUE(rest.ends_with("hello")) << rest;
}

// The client shuts down its sending side after the request, so the server reads an end of file
// while an answer is still due. It must not take that for a client that has gone.
TEST_F(AttackTest, RequestFollowedByHalfCloseIsAnswered) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  // The end of file can reach the server together with the request or a moment later, so a single
  // pass could miss one of the two orders.
  for (int i = 0; i < 20; ++i) {
    const auto reply =
        raw_request(server.port(), "GET /ok HTTP/1.1\r\nHost: x\r\n\r\n", 5s, "127.0.0.1", /*half_close=*/true);
    ASSERT_EQ(status_of(reply.text), 200) << i;
    EXPECT_TRUE(reply.closed);
  }
  const auto post = raw_request(server.port(), "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nbody", 5s,
                                "127.0.0.1", true);
  EXPECT_TRUE(post.text.ends_with("\r\n\r\nbody")) << post.text;
}

// An IPv4 address of this machine that is not a loopback one, if there is any.
std::optional<std::string> outside_address() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (auto* a = list; a && !found; a = a->ifa_next) {
    // ifa_addr is null for an interface without an address, so it is tested before the family is
    // read.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    char ip[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, ip, sizeof ip);
    if (!std::string_view(ip).starts_with("127.")) found = ip;
  }
  // getifaddrs allocates the list, and found holds a copy of the text, so the list can be freed
  // before the return.
  freeifaddrs(list);
  return found;
}

// Tests only whether the TCP connection is made. Nothing is sent or read, so a server that accepts
// and then answers 403 still counts as reachable.
bool reachable(const std::string& ip, int port) {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, ip.c_str(), &to.sin_addr);
  return connect(fd.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
}

TEST_F(AttackTest, LoopbackWhitelistListensOnLoopbackOnly) {
  ServerProcess loopback({root_ / "routes", {"SERVER_IP_WHITELIST=127.0.0.1, ::1"}}, root_ / "log");
  ServerProcess open({root_ / "routes", {"SERVER_IP_WHITELIST=127.0.0.1, 10.9.8.7"}}, root_ / "log2");
  EXPECT_NE(loopback.log().find("listening on 127.0.0.1:"), std::string::npos) << loopback.log();
  EXPECT_NE(open.log().find("listening on 0.0.0.0:"), std::string::npos) << open.log();
  if (const auto outside = outside_address()) {
    EXPECT_FALSE(reachable(*outside, loopback.port())) << *outside;
    EXPECT_TRUE(reachable(*outside, open.port())) << *outside;
  }
  httplib::Client c("127.0.0.1", loopback.port());
  const auto res = c.Get("/ok");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST_F(AttackTest, PeerOutsideTheWhitelistIsRefusedBeforeItSendsAByte) {
  ServerProcess server({root_ / "routes", {"SERVER_IP_WHITELIST=127.0.0.1"}}, root_ / "log");
  // The request is empty, so the 403 can only come from the peer's address.
  const auto reply = raw_request(server.port(), "", 5s, kAttacker);
  EXPECT_EQ(status_of(reply.text), 403) << reply.text;
  EXPECT_TRUE(reply.closed);
  // With a request sent too, nothing runs.
  const auto with_request = raw_request(server.port(), "GET /ok HTTP/1.1\r\nHost: x\r\n\r\n", 5s, kAttacker);
  EXPECT_EQ(status_of(with_request.text), 403);
  EXPECT_FALSE(fs::exists(trace()));
  // The same server still answers the listed address, so the refusals above are not a server that
  // turns everyone away.
  EXPECT_EQ(status_of(raw_request(server.port(), "GET /ok HTTP/1.1\r\nHost: x\r\n\r\n", 5s, "127.0.0.1", true).text),
            200);
}

TEST_F(AttackTest, PartialHeadsFromOneAddressDoNotStarveAnother) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  // 515 connections from the attacker, each holding half a head.
  std::vector<UniqueFd> held;
  for (int i = 0; i < 515; ++i) {
    auto fd = connect_from(server.port(), kAttacker);
    ASSERT_TRUE(fd) << i;
    send(fd.get(), "GET /ok HTTP/1.1\r\nHost: x\r\nX-", 30, MSG_NOSIGNAL);
    held.push_back(std::move(fd));
  }
  // Gives the server time to take in the attacker's connections before the victim is timed.
  std::this_thread::sleep_for(300ms);
  int status = 0;
  const auto took = victim_wait(server, &status);
  std::printf("victim answered in %lld ms under 515 partial heads\n", static_cast<long long>(took.count()));
  EXPECT_EQ(status, 200);
  EXPECT_LT(took, 3s);
  // The request part of the log line is empty because no head was ever completed. The 503 proves
  // that the attacker ran into a limit, so the victim was timed under real pressure.
  EXPECT_TRUE(server.wait_for_log("127.0.0.2 \"- \" 503")) << "no attacker connection was refused";
}

// The visitor's tries that got 200 within 1 s, with the table of connections full of slow
// clients from 20 addresses, none of which reaches its own cap.
int served_within_a_second(int port, int per_address, SlowPart part) {
  // Must live until the visits are over, as the slow clients have to keep the table full while the
  // visitor tries.
  SlowHeads attackers(port, 20, per_address, part);
  EXPECT_TRUE(attackers.wait_until_full(60s)) << "the slow clients fill the table";
  int served = 0;
  // The call to visit() is resolved before the loop variable of the same name comes into scope.
  // Each try adds 1 only if it got 200 and took at most 1 s, so a late answer counts as a miss.
  for (const auto& visit : visit(port, "/ok", 16, 5s)) served += visit.status == 200 && visit.took <= 1s;
  return served;
}

// Each slow connection holds a descriptor of this process and one of the server's (which
// raises its own limit to the hard one).
void ensure_descriptors_for(rlim_t connections) {
  raise_own_descriptor_limit(4096);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  // The extra 100 leave room for this process's other files and for the visitor's connections:
  // 1200 slow clients need a limit of at least 1300.
  ASSERT_GE(limit.rlim_cur, connections + 100) << "the test needs a descriptor for every slow connection";
}

TEST_F(AttackTest, SlowHeadsFromManyAddressesYieldToANewVisitor) {
  // 20 addresses x 60 connections is more than the whole table of connections.
  ensure_descriptors_for(1200);
  ServerProcess server({root_ / "routes"}, root_ / "log");
  // One try of the 16 may fail or be late.
  EXPECT_GE(served_within_a_second(server.port(), 60, SlowPart::Head), 15) << "of 16 tries";
}

TEST_F(AttackTest, SlowBodiesFromManyAddressesYieldToANewVisitor) {
  // 20 addresses x 30 uploads announcing 8 MB and trickling: more than the table, and each
  // upload's whole length would have been allowed minutes.
  ensure_descriptors_for(600);
  ServerProcess server({root_ / "routes"}, root_ / "log");
  EXPECT_GE(served_within_a_second(server.port(), 30, SlowPart::Body), 15) << "of 16 tries";
}

// The client waits up to 40 s, which is longer than the grace but far shorter than 254 s. A server
// that allowed time for the whole announced length would send no answer before the client gives
// up.
TEST_F(AttackTest, AStalledBodyIsRefusedOnceBehindTheMinimumRate) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  // 8 MB announced, one byte sent: the grace of 10 s passes, not the 254 s the whole
  // length would be allowed at the minimum rate.
  const auto reply =
      raw_request(server.port(), "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 8000000\r\n\r\nx", 40s, kAttacker);
  EXPECT_EQ(status_of(reply.text), 408) << reply.text;
  EXPECT_TRUE(reply.closed);
  EXPECT_FALSE(fs::exists(trace())) << "no route ran";
}

TEST_F(AttackTest, SlowBodiesFromOneAddressDoNotStarveAnother) {
  // With 8 workers and 64 uploads, a server that gave each upload a worker while its body arrives
  // would have none left for the victim.
  ServerProcess server({root_ / "routes", {"SERVER_MAX_CONNECTIONS=8"}}, root_ / "log");
  // 64 uploads of 100 KB at a byte every two seconds: none of them holds one of the 8 workers.
  std::vector<UniqueFd> uploads;
  for (int i = 0; i < 64; ++i) {
    auto fd = connect_from(server.port(), kAttacker);
    ASSERT_TRUE(fd) << i;
    const std::string head = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\nx";
    send(fd.get(), head.data(), head.size(), MSG_NOSIGNAL);
    uploads.push_back(std::move(fd));
  }
  // Declared after uploads, so it is destroyed first: the jthread's destructor asks the loop to
  // stop and joins it while the descriptors are still open. Leaving the test can take up to 2 s,
  // the length of one sleep.
  std::jthread trickle([&uploads](std::stop_token stop) {
    while (!stop.stop_requested()) {
      std::this_thread::sleep_for(2s);
      // MSG_DONTWAIT keeps a full socket buffer from holding up the other uploads, and
      // MSG_NOSIGNAL turns a connection closed by the server into an error instead of a SIGPIPE
      // that would end the test process.
      for (auto& fd : uploads) send(fd.get(), "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
  });
  std::this_thread::sleep_for(300ms);
  for (int round = 0; round < 3; ++round) {
    int status = 0;
    const auto took = victim_wait(server, &status);
    std::printf("victim answered in %lld ms under 64 slow uploads\n", static_cast<long long>(took.count()));
    EXPECT_EQ(status, 200);
    EXPECT_LT(took, 3s);
    // The victim also uploads a small body, so requests that carry one must get through too, not
    // just a plain GET.
    const auto post = raw_request(
        server.port(), "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nConnection: close\r\n\r\nhi", 10s);
    EXPECT_TRUE(post.text.ends_with("hi")) << post.text;
    std::this_thread::sleep_for(1s);
  }
}

TEST_F(AttackTest, OneAddressCannotTakeEveryRouteSlot) {
  // The attacker may run 4 of the 6 routes at once, which leaves 2 for others. His 12 requests of
  // 2 s each then take about 3 rounds, or 6 s, well inside their 30 s limit.
  ServerProcess server({root_ / "routes", {"SERVER_MAX_PEER_REQUESTS=4", "SERVER_MAX_ROUTES=6"}}, root_ / "log");
  std::vector<std::future<int>> slow;
  for (int i = 0; i < 12; ++i) {
    // std::launch::async runs each request on a thread of its own, so all 12 are under way
    // together instead of starting one by one at get().
    slow.push_back(std::async(std::launch::async, [&server] {
      return status_of(
          raw_request(server.port(), "GET /slow HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 30s, kAttacker)
              .text);
    }));
  }
  // Long enough for the first slow routes to start and short enough that they are still running
  // when the victim asks.
  std::this_thread::sleep_for(500ms);
  int status = 0;
  const auto took = victim_wait(server, &status);
  std::printf("victim answered in %lld ms under 12 slow requests\n", static_cast<long long>(took.count()));
  EXPECT_EQ(status, 200);
  EXPECT_LT(took, 1500ms);                       // the attacker's routes take 2 s each
  for (auto& s : slow) EXPECT_EQ(s.get(), 200);  // they wait their turn, none is refused
}

// CPU time the server spends over `span` while nothing happens.
long idle_ticks(pid_t pid, std::chrono::milliseconds span) {
  // The counter covers the whole life of the process, so only the difference belongs to the span.
  const long before = cpu_ticks(pid);
  std::this_thread::sleep_for(span);
  return cpu_ticks(pid) - before;
}

// The clients send nothing. The kernel can complete a connection before the server accepts it, so
// a client here may be connected while the server has no descriptor for it.
std::vector<UniqueFd> idle_clients(int port, int count) {
  std::vector<UniqueFd> clients;
  for (int i = 0; i < count; ++i) clients.push_back(connect_from(port, kAttacker));
  return clients;
}

TEST_F(AttackTest, OutOfDescriptorsTheServerIdlesAndRecovers) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  // Down to 64 descriptors while it runs, past the limits it fitted at start.
  const rlimit limit{64, 64};
  // prlimit changes the limit of another running process. Soft and hard limit both drop to 64, so
  // an ordinary process can't raise its own limit again.
  ASSERT_EQ(prlimit(server.pid(), RLIMIT_NOFILE, &limit, nullptr), 0);
  auto clients = idle_clients(server.port(), 80);
  std::this_thread::sleep_for(500ms);
  // A connection that can't be accepted for want of a descriptor stays in the queue and keeps the
  // listening socket readable. A loop that simply polled again would wake at once, over and over,
  // and that shows up as CPU time.
  const long ticks = idle_ticks(server.pid(), 2s);
  std::printf("server used %ld ticks in 2 s with 80 idle clients and 64 descriptors\n", ticks);
  EXPECT_LE(ticks, 20);  // a spinning loop takes well over 100

  // Closing the clients lets the server free their descriptors, after which it must accept again
  // without a restart.
  clients.clear();
  int status = 0;
  const auto took = victim_wait(server, &status);
  EXPECT_EQ(status, 200);
  EXPECT_LT(took, 3s);
}

TEST_F(AttackTest, DescriptorLimitAtStartBoundsConnections) {
  ServerStart start(root_ / "routes");
  // Here the limit is in place before the server starts, so it can fit its own numbers to it: 4
  // routes and 28 connections, as the log line says.
  start.descriptor_limit = 64;
  ServerProcess server(start, root_ / "log");
  EXPECT_NE(server.log().find("64 descriptors allow 4 routes and 28 connections at once"), std::string::npos)
      << server.log();
  auto clients = idle_clients(server.port(), 80);
  std::this_thread::sleep_for(500ms);
  const long ticks = idle_ticks(server.pid(), 2s);
  std::printf("server used %ld ticks in 2 s with 80 idle clients, started with 64 descriptors\n", ticks);
  EXPECT_LE(ticks, 20);
  // Connections over the limit took the places of the oldest idle ones.
  int closed = 0;
  for (const auto& fd : clients) {
    char byte;
    // A peeking, non-blocking recv returns 0 when the server has closed the connection and -1 when
    // it is open with nothing to read, so only closed connections are counted.
    closed += ::recv(fd.get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
  }
  // At most 28 of the 80 can still be held, so at least 52 must have been closed.
  EXPECT_GE(closed, 80 - 28);

  clients.clear();
  int status = 0;
  victim_wait(server, &status);
  EXPECT_EQ(status, 200);
}

}  // namespace
}  // namespace server_test
