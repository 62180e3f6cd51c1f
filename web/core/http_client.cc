#include "web/core/http_client.h"

#include <strings.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "common/version.h"
#include "web/core/config.h"

namespace quor::web {

namespace {

constexpr std::string_view kDefaultBase = "http://127.0.0.1:8153";
constexpr int kDefaultTimeout = 15;
constexpr std::size_t kHeadMax = 65536;

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::optional<Socket> connect_addr(const sockaddr* addr, socklen_t len, int timeout) {
  Socket s(::socket(addr->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.fd() < 0) return std::nullopt;
  timeval tv{};
  tv.tv_sec = timeout;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(s.fd(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  if (::connect(s.fd(), addr, len) != 0) return std::nullopt;
  return std::optional<Socket>(std::move(s));
}

// The address of a host given as an IPv4 or IPv6 literal (brackets allowed) or "localhost".
std::optional<sockaddr_storage> literal_address(std::string_view host, int port) {
  if (host == "localhost") host = "127.0.0.1";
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

// The API is on this machine: its host is an address, never a name to look up (the routes
// are linked statically and use no resolver).
std::optional<Socket> connect_to(const quor_http_target& t, int timeout) {
  const auto ss = literal_address(t.host, t.port);
  if (!ss) return std::nullopt;
  const socklen_t len = ss->ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  return connect_addr(reinterpret_cast<const sockaddr*>(&*ss), len, timeout);
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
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
    if (buf.size() - used < 8192) buf.resize(buf.size() * 2);
    const ssize_t n = ::recv(fd, buf.data() + used, buf.size() - used, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // closed, error or time limit: keep what arrived
    used += static_cast<std::size_t>(n);
  }
  buf.resize(used);
  return buf;
}

}  // namespace

std::optional<quor_http_target> quor_http_parse_base(std::string_view base) {
  constexpr std::string_view kScheme = "http://";
  if (!base.starts_with(kScheme)) return std::nullopt;
  std::string_view rest = base.substr(kScheme.size());
  std::string_view hostport = rest.substr(0, rest.find_first_of("/?#"));
  quor_http_target t;
  if (const auto colon = hostport.rfind(':'); colon != std::string_view::npos) {
    const std::string_view digits = hostport.substr(colon + 1);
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

std::string quor_http_request_text(std::string_view method, std::string_view path, const quor_http_target& target,
                                   const std::vector<std::string>& headers, std::optional<std::string_view> body) {
  std::string out;
  out += method.empty() ? "GET" : method;
  out += ' ';
  out += path.empty() ? "/" : path;
  out += " HTTP/1.0\r\nHost: " + target.host + ":" + std::to_string(target.port) +
         "\r\nConnection: close\r\nUser-Agent: dravel-quor-web/" QUOR_VERSION "\r\nAccept: application/json\r\n";
  for (const auto& h : headers) out += h + "\r\n";
  if (body) {
    out += "Content-Length: " + std::to_string(static_cast<std::uint32_t>(body->size())) + "\r\n\r\n";
    out += *body;
  } else {
    out += "\r\n";
  }
  return out;
}

std::optional<quor_http_resp> quor_http_parse(std::string_view raw) {
  if (raw.size() <= 11 || !raw.starts_with("HTTP/")) return std::nullopt;
  const auto space = raw.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const int status = std::atoi(std::string(raw.substr(space + 1, 8)).c_str());
  if (status == 0) return std::nullopt;
  const std::string_view head = raw.substr(0, kHeadMax);
  const auto lf = head.find("\n\n");
  const auto crlf = head.find("\r\n\r\n");
  std::size_t body_at;
  if (lf != std::string_view::npos && (crlf == std::string_view::npos || lf < crlf))
    body_at = lf + 2;
  else if (crlf != std::string_view::npos)
    body_at = crlf + 4;
  else
    return std::nullopt;
  return quor_http_resp{status, std::string(raw.substr(body_at)), std::string(raw.substr(0, body_at))};
}

std::optional<std::string> quor_http_header(const quor_http_resp& resp, std::string_view name) {
  std::string_view head = resp.head;
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
  };
  for (auto eol = head.find('\n'); eol != std::string_view::npos; eol = head.find('\n')) {
    head.remove_prefix(eol + 1);  // the status line first, then each header line
    const std::string_view line = head.substr(0, head.find('\n'));
    const auto colon = line.find(':');
    if (colon == name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0)
      return std::string(trim(line.substr(colon + 1)));
  }
  return std::nullopt;
}

bool quor_http_do(std::string_view base, std::string_view method, std::string_view path,
                  const std::vector<std::string>& headers, std::optional<std::string_view> body, int timeout,
                  quor_http_resp& resp) {
  resp = {};
  std::string base_text(base);
  if (base_text.empty()) {
    const auto configured = quor_config_opt("QUOR_API_URL");
    if (configured && configured->empty()) return false;
    base_text = configured.value_or(std::string(kDefaultBase));
  }
  if (timeout <= 0) timeout = quor_config_int("QUOR_TIMEOUT", kDefaultTimeout);
  if (timeout <= 0) timeout = kDefaultTimeout;  // a socket limit of 0 would mean "wait forever"
  const auto target = quor_http_parse_base(base_text);
  if (!target) return false;
  const auto sock = connect_to(*target, timeout);
  if (!sock) return false;
  if (!send_all(sock->fd(), quor_http_request_text(method, path, *target, headers, body))) return false;
  auto parsed = quor_http_parse(read_all(sock->fd()));
  if (!parsed) return false;
  resp = std::move(*parsed);
  return true;
}

void quor_http_free(quor_http_resp& resp) { resp = {}; }

}  // namespace quor::web
