#include "server/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "common/ip_address.h"
#include "server/access_log.h"
#include "server/error_headers.h"
#include "server/metrics.h"

namespace {

using Step = IncomingRequest::Step;

constexpr std::size_t kMaxDiscard = 2 * 1024 * 1024;  // read from a refused client at most
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

std::runtime_error socket_error(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

std::string_view reason(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Server is busy";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

// A last word for a connection that no worker sees; logged like an answered request.
void write_refusal(int fd, std::string_view peer, std::string_view method, std::string_view target, int status) {
  const std::string text = std::to_string(status) + " " + std::string(reason(status));
  access_log_write({peer, method, target, status, text.size() + 1, std::chrono::steady_clock::duration{}});
  std::string reply = "HTTP/1.1 " + text;
  reply.append("\r\n");
  for (const auto& [name, value] : kErrorHeaders) reply.append(name).append(": ").append(value).append("\r\n");
  reply.append("Content-Type: text/plain\r\nContent-Length: ");
  reply.append(std::to_string(text.size() + 1)).append("\r\nConnection: close\r\n\r\n");
  reply.append(text).append("\n");
  [[maybe_unused]] auto ignored = send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The peer's address in canonical text (an IPv4 peer of an IPv6 socket as IPv4) and port.
std::pair<std::string, int> peer_address(const sockaddr_storage& peer) {
  char text[INET6_ADDRSTRLEN] = "";
  if (peer.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    return {canonical_ip_address(text).value_or(text), ntohs(v6.sin6_port)};
  }
  const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
  inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
  return {text, ntohs(v4.sin_port)};
}

void wake(int fd) {
  const uint64_t one = 1;
  [[maybe_unused]] auto ignored = ::write(fd, &one, sizeof one);
}

}  // namespace

Listener::Listener(const std::string& address, int port, Whitelist whitelist, ListenerLimits limits)
    : local_ip_(address),
      whitelist_(std::move(whitelist)),
      limits_(limits),
      peers_(limits.max_peer_connections, limits.max_peer_requests) {
  // An IPv6 address takes IPv4 peers too (as ::ffff:a.b.c.d) where the system allows it,
  // so that "::" serves both.
  sockaddr_storage addr{};
  socklen_t addr_len = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    addr_len = sizeof *v4;
  } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    addr_len = sizeof *v6;
  } else {
    throw std::runtime_error("not an IP address: " + address);
  }
  listen_fd_.reset(::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listen_fd_) throw socket_error("socket");
  const int one = 1, zero = 0;
  setsockopt(listen_fd_.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (addr.ss_family == AF_INET6) setsockopt(listen_fd_.get(), IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
  if (bind(listen_fd_.get(), reinterpret_cast<sockaddr*>(&addr), addr_len) != 0) {
    throw socket_error("cannot listen on port " + std::to_string(port));
  }
  if (::listen(listen_fd_.get(), 511) != 0) throw socket_error("listen");
  socklen_t len = sizeof addr;
  getsockname(listen_fd_.get(), reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.ss_family == AF_INET6 ? v6->sin6_port : v4->sin_port);

  wake_fd_.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  epoll_fd_.reset(epoll_create1(EPOLL_CLOEXEC));
  if (!wake_fd_ || !epoll_fd_) throw socket_error("epoll");
  for (int fd : {listen_fd_.get(), wake_fd_.get()}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(epoll_fd_.get(), EPOLL_CTL_ADD, fd, &ev);
  }
}

void Listener::stop() {
  {
    std::lock_guard lock(mu_);
    stop_requested_ = true;
  }
  wake(wake_fd_.get());
}

void Listener::run(int workers, const Serve& serve) {
  std::vector<std::thread> threads;
  for (int i = 0; i < workers; ++i) threads.emplace_back([this, &serve] { worker(serve); });

  epoll_event events[64];
  while (true) {
    const int n = epoll_wait(epoll_fd_.get(), events, 64, millis_to_next_deadline());
    if (n < 0 && errno != EINTR) break;
    bool stop = false;
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == listen_fd_.get()) {
        accept_all();
      } else if (fd == wake_fd_.get()) {
        uint64_t count;
        [[maybe_unused]] auto ignored = ::read(wake_fd_.get(), &count, sizeof count);
        resume_accepting();  // a worker may have closed a connection
        std::lock_guard lock(mu_);
        stop = stop_requested_;
      } else {
        on_readable(fd);
      }
    }
    if (stop) break;
    take_back_returned();
    expire();
    if (accept_paused_ && Clock::now() >= resume_at_) resume_accepting();
  }

  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    ready_.clear();
    returned_.clear();
    for (auto* connection : active_) connection->shut_down();
  }
  cv_.notify_all();
  for (auto& t : threads) t.join();
  waiting_.clear();
}

void Listener::accept_all() {
  for (int accepted = 0; accepted < kAcceptBatch; ++accepted) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    UniqueFd fd(accept4(listen_fd_.get(), reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors or memory: the rest wait in the backlog until something closes.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        pause_accepting();
      }
      return;
    }
    const auto [ip, peer_port] = peer_address(peer);
    const bool proxied = limits_.trusted_proxies.trusts(ip);
    bool full, pressed;
    {
      std::lock_guard lock(mu_);
      full = open_ >= limits_.max_open;
    }
    if (full) make_room();
    {
      std::lock_guard lock(mu_);
      full = open_ >= limits_.max_open;
      if (full || (!proxied && !peers_.open(ip))) {
        ServerMetrics::instance().refused(full ? Refusal::ConnectionsFull : Refusal::PeerCap);
        write_refusal(fd.get(), ip, "", "", 503);
        continue;
      }
      ++open_;
      pressed = open_ * 4 > limits_.max_open * 3;
    }
    const bool allowed = whitelist_.allows(ip);
    const int one = 1;
    setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Waiting w(std::move(fd), ip, peer_port, limits_);
    w.proxied = proxied;
    w.client = ip;
    if (!proxied) w.counted = ip;
    const int raw = w.fd.get();
    const auto now = Clock::now();
    admit(std::move(w), now + (pressed ? kHeadTimeUnderPressure : ClientConnection::kHeadTime));
    // Refused before a byte is read; it only lingers to let the answer arrive.
    if (!allowed) {
      if (const auto it = waiting_.find(raw); it != waiting_.end()) refuse(it->second, 403);
    } else if (waiting_.contains(raw)) {
      on_readable(raw);  // a client that sent its request with the connection is served at once
    }
  }
  // More may wait in the backlog: the listening socket is still readable, so the loop comes
  // back to them after reading what the others sent.
}

bool Listener::make_room() {
  // A refused connection only lingers: the first to go. Else the one furthest behind the
  // minimum rate, head or body alike: the time its request has taken, less a second for
  // every kMinBodyRate bytes of it that arrived.
  const auto now = Clock::now();
  auto victim = waiting_.end();
  Clock::duration worst{};
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    const Waiting& w = it->second;
    if (w.lingering) {
      victim = it;
      break;
    }
    const auto credit = std::chrono::milliseconds(w.received.size() * 1000 / kMinBodyRate);
    const auto behind = now - w.head_started - credit;
    if (victim == waiting_.end() || behind > worst) {
      victim = it;
      worst = behind;
    }
  }
  if (victim == waiting_.end()) return false;
  drop(victim->first);
  return true;
}

void Listener::pause_accepting() {
  if (accept_paused_) return;
  epoll_ctl(epoll_fd_.get(), EPOLL_CTL_DEL, listen_fd_.get(), nullptr);
  accept_paused_ = true;
  resume_at_ = Clock::now() + kAcceptRetry;
}

void Listener::resume_accepting() {
  if (!accept_paused_) return;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = listen_fd_.get();
  epoll_ctl(epoll_fd_.get(), EPOLL_CTL_ADD, listen_fd_.get(), &ev);
  accept_paused_ = false;
}

void Listener::take_back_returned() {
  std::deque<Waiting> back;
  {
    std::lock_guard lock(mu_);
    back.swap(returned_);
  }
  const auto now = Clock::now();
  for (auto& w : back) {
    const auto wait = w.received.empty() ? ClientConnection::kKeepAliveWait : ClientConnection::kHeadTime;
    admit(std::move(w), now + wait);
  }
}

void Listener::admit(Waiting w, Clock::time_point deadline) {
  const int fd = w.fd.get();
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP;
  ev.data.fd = fd;
  if (epoll_ctl(epoll_fd_.get(), EPOLL_CTL_ADD, fd, &ev) != 0) {
    std::lock_guard lock(mu_);
    closed(w);
    return;
  }
  auto& slot = waiting_.emplace(fd, std::move(w)).first->second;
  slot.head_started = Clock::now();
  set_deadline(slot, deadline);
  if (!slot.received.empty()) advance(slot);  // a pipelined request came with it
}

void Listener::on_readable(int fd) {
  const auto it = waiting_.find(fd);
  if (it == waiting_.end()) return;
  auto& w = it->second;
  if (w.lingering) return drain(w);
  const bool first_bytes = w.received.empty();
  char chunk[16384];
  while (true) {
    const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got > 0) {
      w.received.append(chunk, static_cast<std::size_t>(got));
      const auto step = w.request.advance(w.received);
      if (step == Step::Ready || step == Step::Refuse) break;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got < 0) return drop(fd);  // broken
    w.peer_closed = true;          // a half-close: a complete request still gets its answer
    break;
  }
  // On a kept-alive connection the head's time starts with its first byte.
  if (first_bytes && !w.received.empty() && w.requests > 0) {
    set_deadline(w, Clock::now() + ClientConnection::kHeadTime);
  }
  advance(w);
}

void Listener::advance(Waiting& w) {
  const int fd = w.fd.get();
  switch (w.request.advance(w.received)) {
    case Step::Refuse: return refuse(w, w.request.refusal());
    case Step::Ready: {
      if (!attribute(w)) return refuse(w, 503, Refusal::PeerCap);
      Waiting ready = std::move(w);
      if (const auto& head = ready.request.head(); !head.authority.empty()) {
        // The parser behind sees the absolute-form target in its origin form.
        const auto from = head.method.size() + 1;
        ready.received.replace(from, ready.received.find(' ', from) - from, head.target);
      }
      drop(fd);  // forgets the (now empty) slot, keeps the connection open
      return hand_to_worker(std::move(ready));
    }
    case Step::Body: {
      if (!attribute(w)) return refuse(w, 503, Refusal::PeerCap);
      const auto& head = w.request.head();
      if (head.expect_continue && !w.continue_sent) {
        [[maybe_unused]] auto ignored = send(fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        w.continue_sent = true;
      }
      const auto now = Clock::now();
      if (w.body_started == Clock::time_point{}) w.body_started = now;
      // A minimum rate: after the grace, each kMinBodyRate bytes buy one more second, so a
      // body that stalls or trickles is over once it falls behind, not at the end of the
      // time its whole length would have been allowed.
      const auto bytes = w.request.body_received(w.received);
      set_deadline(w, w.body_started + kBodyGrace + std::chrono::milliseconds((bytes + 1) * 1000 / kMinBodyRate));
      break;
    }
    case Step::Head: break;
  }
  if (w.peer_closed) drop(fd);  // gone before its request was complete
}

bool Listener::attribute(Waiting& w) {
  if (!w.proxied || !w.counted.empty()) return true;
  const auto& head = w.request.head();
  w.client = limits_.trusted_proxies.client(w.ip, head.forwarded_for, head.forwarded);
  std::lock_guard lock(mu_);
  if (!peers_.open(w.client)) return false;
  w.counted = w.client;
  return true;
}

void Listener::detach_client(Waiting& w) {
  if (!w.proxied) return;
  if (!w.counted.empty()) peers_.close(w.counted);
  w.counted.clear();
  w.client = w.ip;
}

void Listener::refuse(Waiting& w, int status) {
  ServerMetrics::instance().refused_with_status(status);
  send_refusal(w, status);
}

void Listener::refuse(Waiting& w, int status, Refusal why) {
  ServerMetrics::instance().refused(why);
  send_refusal(w, status);
}

void Listener::send_refusal(Waiting& w, int status) {
  const auto& head = w.request.head();
  write_refusal(w.fd.get(), w.client, head.method, head.target, status);
  ::shutdown(w.fd.get(), SHUT_WR);
  w.lingering = true;
  w.received.clear();
  set_deadline(w, Clock::now() + kLingerTime);
  if (w.peer_closed) drop(w.fd.get());
}

// Reads and forgets what a refused client still sends, so that closing the connection does
// not reset it before the client has read its answer.
void Listener::drain(Waiting& w) {
  char chunk[16384];
  while (true) {
    const ssize_t got = recv(w.fd.get(), chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got <= 0) return drop(w.fd.get());
    w.discarded += static_cast<std::size_t>(got);
    if (w.discarded > kMaxDiscard) return drop(w.fd.get());
  }
}

void Listener::hand_to_worker(Waiting w) {
  {
    std::lock_guard lock(mu_);
    ready_.push_back(std::move(w));
  }
  cv_.notify_one();
}

// Forgets the connection waiting on `fd`, closing it unless its descriptor was moved out.
void Listener::drop(int fd) {
  const auto it = waiting_.find(fd);
  if (it == waiting_.end()) return;
  deadlines_.erase({it->second.deadline, fd});
  epoll_ctl(epoll_fd_.get(), EPOLL_CTL_DEL, fd, nullptr);
  if (it->second.fd) {
    std::lock_guard lock(mu_);
    closed(it->second);
  }
  waiting_.erase(it);
  resume_accepting();  // a descriptor came free
}

std::size_t Listener::open_connections() {
  std::lock_guard lock(mu_);
  return open_;
}

void Listener::closed(const Waiting& w) {
  --open_;
  if (!w.counted.empty()) peers_.close(w.counted);
}

void Listener::set_deadline(Waiting& w, Clock::time_point deadline) {
  const int fd = w.fd.get();
  deadlines_.erase({w.deadline, fd});
  w.deadline = deadline;
  deadlines_.insert({deadline, fd});
}

void Listener::expire() {
  const auto now = Clock::now();
  while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
    const int fd = deadlines_.begin()->second;
    const auto it = waiting_.find(fd);
    // A client caught halfway through its request is told so, and still gets the time to
    // read that before the connection closes; an idle one is simply closed.
    if (it != waiting_.end() && !it->second.lingering && !it->second.received.empty()) {
      refuse(it->second, 408);
    } else {
      drop(fd);
    }
  }
}

int Listener::millis_to_next_deadline() const {
  std::optional<Clock::time_point> next;
  if (!deadlines_.empty()) next = deadlines_.begin()->first;
  if (accept_paused_ && (!next || resume_at_ < *next)) next = resume_at_;
  if (!next) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

std::deque<Listener::Waiting>::iterator Listener::next_ready() {
  return std::find_if(ready_.begin(), ready_.end(),
                      [this](const Waiting& w) { return peers_.may_begin_request(w.client); });
}

void Listener::worker(const Serve& serve) {
  while (true) {
    std::optional<Waiting> next;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return stopping_ || next_ready() != ready_.end(); });
      if (stopping_) return;
      const auto it = next_ready();
      next.emplace(std::move(*it));
      ready_.erase(it);
      peers_.begin_request(next->client);
    }
    ClientConnection connection(std::move(next->fd), next->ip, next->port, local_ip_, port_, std::move(next->received));
    connection.set_client(next->client, next->proxied);
    if (next->continue_sent) connection.continue_was_sent();
    {
      std::lock_guard lock(mu_);
      if (stopping_) return;
      active_.insert(&connection);
    }
    const bool last = next->peer_closed || next->requests + 1 >= kMaxRequestsPerConnection;
    const bool keep = serve(connection, last);

    std::lock_guard lock(mu_);
    active_.erase(&connection);
    peers_.end_request(next->client);
    // A request of this peer may have waited for its turn: one idle worker takes it. Waking
    // them all would have every idle worker fight for the lock after every request.
    if (next_ready() != ready_.end()) cv_.notify_one();
    if (keep && !next->peer_closed && !stopping_ && !stop_requested_) {
      next->fd = connection.release(next->received);
      ++next->requests;
      next->request = IncomingRequest(ClientConnection::kMaxHead, limits_.max_body, limits_.max_body_framing);
      next->continue_sent = false;
      next->body_started = {};
      detach_client(*next);
      returned_.push_back(std::move(*next));
      wake(wake_fd_.get());
    } else {
      std::string unread;
      connection.release(unread).reset();
      closed(*next);
      if (accept_paused_) wake(wake_fd_.get());
    }
  }
}
