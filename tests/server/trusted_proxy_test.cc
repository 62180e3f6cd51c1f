// The server behind a proxy on this machine: only a peer in SERVER_TRUSTED_PROXIES may say
// who its client is. Its clients then get their own address in REMOTE_ADDR and the log, and
// their own per-address caps; everyone else's forwarding headers never reach a route.
// The proxy is 127.0.0.1; an untrusted client on this machine is 127.0.0.2.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "tests/server/server_process.h"

namespace server_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kProxy = "127.0.0.1";
constexpr const char* kStranger = "127.0.0.2";

class TrustedProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This route answers with its own environment, which shows exactly what the server hands to a
    // route.
    write_script(root_ / "routes/env", "printf 'Content-Type: text/plain\\r\\n\\r\\n'\nenv\n");
    write_script(root_ / "routes/ok", "printf 'Content-Type: text/plain\\r\\n\\r\\nok'\n");
  }

  // Each line in `headers` must end in CRLF, because the blank line that ends the head is appended
  // directly after it. "Connection: close" lets raw_request return at the server's close instead
  // of reading until its 10 s are over.
  static std::map<std::string, std::string> env_seen(const ServerProcess& server, const std::string& from,
                                                     const std::string& headers) {
    const auto reply = raw_request(
        server.port(), "GET /env HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + headers + "\r\n", 10s, from);
    EXPECT_EQ(status_of(reply.text), 200) << reply.text;
    const auto body = reply.text.find("\r\n\r\n");
    // Without a body the map is empty, and the callers' at() then throws and fails the test.
    return parse_env_lines(body == std::string::npos ? "" : reply.text.substr(body + 4));
  }

  TempDir dir_;
  // Initialised from dir_, so it must stay declared after it.
  const fs::path root_{dir_.path()};
};

// Each candidate client address is different, so the REMOTE_ADDR a route sees tells which header,
// and which entry of the list, the server used.
const std::string kForwarding =
    "X-Forwarded-For: 203.0.113.9, 198.51.100.7\r\nForwarded: for=192.0.2.1\r\n"
    "X-Forwarded-Host: media.example.org:8443\r\nX-Forwarded-Proto: https\r\nX-Forwarded-Prefix: /media\r\n";

TEST_F(TrustedProxyTest, WithoutTrustedProxiesForwardingHeadersMeanNothing) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  const auto env = env_seen(server, kProxy, kForwarding);
  EXPECT_EQ(env.at("REMOTE_ADDR"), "127.0.0.1");
  for (const char* dropped :
       {"HTTP_X_FORWARDED_FOR", "HTTP_FORWARDED", "HTTP_X_FORWARDED_HOST", "HTTP_X_FORWARDED_PROTO"})
    EXPECT_FALSE(env.contains(dropped)) << dropped;
  EXPECT_EQ(env.at("HTTP_X_FORWARDED_PREFIX"), "/media");  // links only: no trust involved
  EXPECT_TRUE(server.wait_for_log("127.0.0.1 \"GET /env\" 200"));
}

TEST_F(TrustedProxyTest, ATrustedProxyNamesTheClientAndOnlyIt) {
  // The list mixes a network and a single address, separated by a comma and a space; the proxy
  // matches only the second entry.
  ServerProcess server({root_ / "routes", {"SERVER_TRUSTED_PROXIES=10.0.0.0/8, 127.0.0.1"}}, root_ / "log");
  const auto proxied = env_seen(server, kProxy, kForwarding);
  EXPECT_EQ(proxied.at("REMOTE_ADDR"), "198.51.100.7");
  EXPECT_EQ(proxied.at("HTTP_X_FORWARDED_HOST"), "media.example.org:8443");
  EXPECT_EQ(proxied.at("HTTP_X_FORWARDED_PROTO"), "https");
  EXPECT_TRUE(server.wait_for_log("198.51.100.7 \"GET /env\" 200")) << server.log();

  // Forwarded counts when X-Forwarded-For is absent.
  EXPECT_EQ(env_seen(server, kProxy, "Forwarded: for=\"[2001:db8::7]:4711\";proto=https\r\n").at("REMOTE_ADDR"),
            "2001:db8::7");
  // The proxy's own requests are its own.
  EXPECT_EQ(env_seen(server, kProxy, "").at("REMOTE_ADDR"), "127.0.0.1");

  // Anyone else claims in vain.
  const auto stranger = env_seen(server, kStranger, kForwarding);
  EXPECT_EQ(stranger.at("REMOTE_ADDR"), "127.0.0.2");
  EXPECT_FALSE(stranger.contains("HTTP_X_FORWARDED_HOST"));
  EXPECT_FALSE(stranger.contains("HTTP_X_FORWARDED_FOR"));
}

TEST_F(TrustedProxyTest, CapsHoldPerClientBehindTheProxyNotForTheProxy) {
  ServerProcess server({root_ / "routes", {"SERVER_TRUSTED_PROXIES=127.0.0.1", "SERVER_MAX_PEER_CONNECTIONS=4"}},
                       root_ / "log");
  // The proxy's idle connections are not capped as if it were one visitor.
  std::vector<UniqueFd> held;
  // Eight connections are twice the cap of 4. They send nothing, so no client has been named on
  // them yet.
  for (int i = 0; i < 8; ++i) held.push_back(connect_from(server.port(), kProxy));
  // One client's uploads through the proxy: the fifth and later are refused.
  int refused = 0;
  for (int i = 0; i < 6; ++i) {
    auto fd = connect_from(server.port(), kProxy);
    // Announces 100 bytes but sends one, so an accepted upload stays unfinished and keeps its
    // place under the client's cap.
    const std::string head =
        "POST /ok HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: 203.0.113.9\r\nContent-Length: 100\r\n\r\nx";
    send(fd.get(), head.data(), head.size(), MSG_NOSIGNAL);
    held.push_back(std::move(fd));
  }
  // Another client through the same proxy is served.
  const auto other = raw_request(server.port(),
                                 "GET /ok HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: 198.51.100.7\r\n"
                                 "Connection: close\r\n\r\n",
                                 10s, kProxy);
  EXPECT_EQ(status_of(other.text), 200) << other.text;
  // Waiting for the logged 503 makes sure that refusing has begun before the replies are counted.
  ASSERT_TRUE(server.wait_for_log("203.0.113.9 \"POST /ok\" 503")) << server.log();
  // Skips the eight idle connections and looks only at the six uploads.
  for (std::size_t i = 8; i < held.size(); ++i) {
    pollfd p{held[i].get(), POLLIN, 0};
    char buf[256];
    // Silence for 200 ms means that the upload is still being held, not refused.
    if (poll(&p, 1, 200) <= 0) continue;
    const auto n = recv(held[i].get(), buf, sizeof buf, 0);
    if (n > 0 && status_of(std::string(buf, static_cast<std::size_t>(n))) == 503) ++refused;
  }
  // Six uploads less the four that the cap admits leave two refusals.
  EXPECT_EQ(refused, 2) << server.log();
}

TEST_F(TrustedProxyTest, MetricsRefuseProxiedRequestsEvenFromATrustedProxy) {
  ServerProcess server({root_ / "routes", {"SERVER_TRUSTED_PROXIES=127.0.0.1"}}, root_ / "log");
  // Every scrape comes from the same trusted address, so only the forwarding headers can make the
  // difference between the results.
  auto scrape = [&server](const std::string& headers) {
    return raw_request(server.port(), "GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + headers + "\r\n",
                       10s, kProxy)
        .text;
  };
  EXPECT_NE(scrape("").find("dravel_server_requests_total"), std::string::npos);
  // The header names loopback itself, yet its mere presence must be enough to withhold the
  // metrics.
  EXPECT_EQ(scrape("X-Forwarded-For: 127.0.0.1\r\n").find("dravel_server_requests_total"), std::string::npos);
  EXPECT_EQ(scrape("Forwarded: for=127.0.0.1\r\n").find("dravel_server_requests_total"), std::string::npos);
}

// The address to listen on: one address, or "::" for IPv6 and IPv4 alike.
TEST_F(TrustedProxyTest, ListensWhereItIsTold) {
  {
    // The inner scope stops this server before the next one starts.
    ServerProcess server({root_ / "routes", {"SERVER_LISTEN=127.0.0.1"}}, root_ / "log");
    EXPECT_TRUE(server.wait_for_log("listening on 127.0.0.1:")) << server.log();
  }
  ServerProcess server({root_ / "routes", {"SERVER_LISTEN=::"}}, root_ / "log-dual");
  EXPECT_TRUE(server.wait_for_log("listening on [::]:")) << server.log();
  EXPECT_EQ(env_seen(server, kStranger, "").at("REMOTE_ADDR"), "127.0.0.2") << "IPv4 peers as IPv4";
  // connect_from speaks only IPv4, so the IPv6 connection is made by hand.
  UniqueFd v6(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in6 to{};
  to.sin6_family = AF_INET6;
  to.sin6_port = htons(static_cast<uint16_t>(server.port()));
  to.sin6_addr = in6addr_loopback;
  ASSERT_EQ(::connect(v6.get(), reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const std::string request = "GET /env HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(::send(v6.get(), request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  std::string answer;
  char block[4096];
  // These reads block without a deadline and end when the server closes, which the request asks
  // for with "Connection: close".
  for (ssize_t n; (n = ::recv(v6.get(), block, sizeof block, 0)) > 0;)
    answer.append(block, static_cast<std::size_t>(n));
  EXPECT_EQ(status_of(answer), 200) << answer;
  // The newline in the pattern pins the whole value, so a longer address that merely starts with
  // ::1 does not match.
  EXPECT_NE(answer.find("REMOTE_ADDR=::1\n"), std::string::npos) << answer;
}

}  // namespace
}  // namespace server_test
