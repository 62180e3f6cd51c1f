#include "launcher/status.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/unique_fd.h"
#include "launcher/commands.h"
#include "launcher/identity.h"

namespace {

constexpr std::size_t kStatusReplyMax = 255;
constexpr std::size_t kUpBytes = 5;

}  // namespace

std::optional<int> probe_http(int port, const char* path, std::string_view extra_headers, int seconds) {
  UniqueFd sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!sock) return std::nullopt;
  const timeval limit{seconds, 0};
  ::setsockopt(sock.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  ::setsockopt(sock.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return std::nullopt;

  const std::string request = std::string("GET ") + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                              std::string(extra_headers) + "\r\n";
  if (::send(sock.get(), request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    return std::nullopt;
  }
  // TCP may hand the reply over in pieces: read until the status line is complete.
  std::string reply;
  char block[kStatusReplyMax];
  while (reply.size() < kStatusReplyMax && reply.find('\n') == std::string::npos) {
    const ssize_t n = ::recv(sock.get(), block, kStatusReplyMax - reply.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reply.append(block, static_cast<std::size_t>(n));
  }
  if (reply.size() < kUpBytes) return std::nullopt;
  const auto space = reply.find(' ');
  if (space == std::string::npos) return 0;
  const long code = std::strtol(reply.c_str() + space + 1, nullptr, 10);  // saturates, unlike atoi
  return static_cast<int>(std::clamp(code, long{INT_MIN}, long{INT_MAX}));
}

int cmd_status(int api_port, int web_port) {
  const auto api = probe_http(api_port, "/api/ping");
  const auto web = probe_http(web_port, "/");
  std::printf("api  127.0.0.1:%-5d %s", api_port, api ? "up" : "DOWN");
  if (api) std::printf("   (HTTP %d)", *api);
  std::printf("\n");
  std::printf("web  0.0.0.0:%-5d   %s", web_port, web ? "up" : "DOWN");
  if (web) std::printf("   (HTTP %d)", *web);
  std::printf("\n");
  const identity rec = identity_load();
  if (rec.signed_in()) {
    std::printf("identity: %s\n", rec.user_id.c_str());
  } else {
    std::printf("identity: (none -- run 'dravel-quor login')\n");
  }
  if (web) std::printf("\nOpen in browser: http://localhost:%d\n", web_port);
  return api && web ? 0 : 1;
}
