// RouteServer: runs dravel-server over a route directory on a free loopback port for a
// process-level test, and stops it (SIGTERM, then SIGKILL after 2 s) when it goes away.
//
//   quor::test::RouteServer api(QUOR_BIN_DIR "/dravel-server", routes_dir,
//                               {"QUOR_AUTH=password", "QUOR_PASSWORD=secret"});
//   auto reply = quor::test::http_request(api.port(), "GET", "/whoami",
//                                         {{"X-Quor-Password", "secret"}});
//   EXPECT_EQ(reply.status, 200);
//
// Each extra pair is passed as "-e KEY=VALUE", so the server hands it to every route.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace quor::test {

// A loopback TCP port that was free a moment ago, below the range of ports the kernel
// gives outgoing connections.
int free_port();

class RouteServer {
 public:
  // Throws std::runtime_error when the server does not accept connections within 10 s.
  RouteServer(const std::string& server_bin, const std::string& route_dir,
              const std::vector<std::string>& settings = {});
  ~RouteServer();
  RouteServer(const RouteServer&) = delete;
  RouteServer& operator=(const RouteServer&) = delete;

  int port() const { return port_; }

 private:
  void stop();

  pid_t pid_ = -1;
  int port_ = 0;
};

struct HttpResult {
  int status = 0;  // 0: no reply
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::string header(const std::string& name) const;  // first of that name (any case), or ""
};

// One request to 127.0.0.1:`port`, with a 30 s limit.
HttpResult http_request(int port, const std::string& method, const std::string& target,
                        const std::vector<std::pair<std::string, std::string>>& headers = {},
                        const std::string& body = "");

}  // namespace quor::test
