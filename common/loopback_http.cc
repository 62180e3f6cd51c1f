/*
 * Parses a base URL into a host and port, then runs one request and answer over a new blocking
 * socket. loopback_exchange calls connect_to, send_all and one of the two readers in that order. A
 * failure up to the end of sending gives no value, whereas a failure while reading still gives a
 * string, possibly empty or cut short, so a caller has to check the content.
 */
#include "common/loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdint>

#include "common/unique_fd.h"

namespace {

constexpr std::size_t kStatusLineMax = 255;

// The address of a host given as an IPv4 or IPv6 literal (brackets allowed) or "localhost".
std::optional<sockaddr_storage> literal_address(std::string_view host, int port) {
  if (host == "localhost") host = "127.0.0.1";
  // inet_pton takes no brackets, so "[::1]" becomes "::1"; the size test leaves a bare "[]" as it
  // is, which then fails to parse.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string text(host);
  sockaddr_storage ss{};
  if (auto* v4 = reinterpret_cast<sockaddr_in*>(&ss); ::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    return ss;
  }
  if (auto* v6 = reinterpret_cast<sockaddr_in6*>(&ss); ::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    return ss;
  }
  return std::nullopt;
}

UniqueFd connect_to(const LoopbackTarget& target, int seconds) {
  const auto ss = literal_address(target.host, target.port);
  if (!ss) return {};
  UniqueFd s(::socket(ss->ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s) return {};
  // Set before connect, because on Linux the send limit bounds connecting too. The limit applies
  // to each call on its own, so an answer arriving in pieces can take longer than `seconds` in
  // total, and 0 would mean no limit.
  const timeval limit{seconds, 0};
  ::setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(s.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  const socklen_t len = ss->ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&*ss), len) != 0) return {};
  return s;
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // Without MSG_NOSIGNAL a peer that has closed would raise SIGPIPE and by default end the
    // process, instead of returning an error.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string read_all(int fd) {
  std::string buf;
  buf.resize(65536);
  std::size_t used = 0;
  while (true) {
    // Keeps room for recv, since a zero-length read returns 0 and would pass for a close. The
    // first 65536 bytes double to 131072 once more than 57344 are used.
    if (buf.size() - used < 8192) buf.resize(buf.size() * 2);
    const ssize_t n = ::recv(fd, buf.data() + used, buf.size() - used, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // closed, error or time limit: keep what arrived
    used += static_cast<std::size_t>(n);
  }
  buf.resize(used);
  return buf;
}

// TCP may hand the answer over in pieces: read until the status line is complete.
std::string read_status_line(int fd) {
  std::string reply;
  char block[kStatusLineMax];
  while (reply.size() < kStatusLineMax && reply.find('\n') == std::string::npos) {
    // Asks for no more than what is left of the 255 bytes, so `reply` cannot pass the limit.
    const ssize_t n = ::recv(fd, block, kStatusLineMax - reply.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reply.append(block, static_cast<std::size_t>(n));
  }
  return reply;
}

}  // namespace

std::optional<LoopbackTarget> loopback_parse_base(std::string_view base) {
  constexpr std::string_view kScheme = "http://";
  if (!base.starts_with(kScheme)) return std::nullopt;
  std::string_view rest = base.substr(kScheme.size());
  std::string_view hostport = rest.substr(0, rest.find_first_of("/?#"));
  LoopbackTarget t;
  // The last colon splits off the port: "[::1]:8080" gives host "[::1]" and port 8080.
  if (const auto colon = hostport.rfind(':'); colon != std::string_view::npos) {
    const std::string_view digits = hostport.substr(colon + 1);
    // Five digits reach at most 99999, so the sum below cannot overflow an int before the range
    // check.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    t.port = port;
    hostport = hostport.substr(0, colon);
  }
  if (hostport.empty() || hostport.size() > 255) return std::nullopt;
  t.host = std::string(hostport);
  return t;
}

std::optional<std::string> loopback_exchange(const LoopbackTarget& target, std::string_view request, int seconds,
                                             LoopbackRead read) {
  const UniqueFd sock = connect_to(target, seconds);
  if (!sock || !send_all(sock.get(), request)) return std::nullopt;
  return read == LoopbackRead::all ? read_all(sock.get()) : read_status_line(sock.get());
}
