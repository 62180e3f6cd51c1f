#include "server/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "server/access_log.h"

namespace {

std::runtime_error socket_error(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

bool head_complete(std::string_view received) {
  return received.find("\r\n\r\n") != std::string_view::npos ||
         received.find("\n\n") != std::string_view::npos;
}

// A last word for a connection that is dropped before any worker saw it; logged like an
// answered request.
void refuse(int fd, std::string_view peer, int code, std::string_view status) {
  access_log_write({peer, "", "", code, status.size() + 1, std::chrono::steady_clock::duration{}});
  std::string reply = "HTTP/1.1 ";
  reply.append(status).append("\r\nContent-Type: text/plain\r\nContent-Length: ");
  reply.append(std::to_string(status.size() + 1)).append("\r\nConnection: close\r\n\r\n");
  reply.append(status).append("\n");
  [[maybe_unused]] auto ignored =
      send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

Listener::Listener(int port) {
  listen_fd_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listen_fd_) throw socket_error("socket");
  const int one = 1;
  setsockopt(listen_fd_.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(listen_fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    throw socket_error("cannot listen on port " + std::to_string(port));
  }
  if (::listen(listen_fd_.get(), 511) != 0) throw socket_error("listen");
  socklen_t len = sizeof addr;
  getsockname(listen_fd_.get(), reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);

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
  const uint64_t one = 1;
  [[maybe_unused]] auto ignored = ::write(wake_fd_.get(), &one, sizeof one);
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
        std::lock_guard lock(mu_);
        stop = stop_requested_;
      } else {
        on_readable(fd);
      }
    }
    if (stop) break;
    take_back_returned();
    expire();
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
  while (true) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    UniqueFd fd(accept4(listen_fd_.get(), reinterpret_cast<sockaddr*>(&peer), &len,
                        SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd) return;  // none left, or no descriptors: the rest wait in the backlog
    {
      std::lock_guard lock(mu_);
      if (open_ >= kMaxOpen) {
        char ip[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
        refuse(fd.get(), ip, 503, "503 Server is busy");
        continue;
      }
      ++open_;
    }
    const int one = 1;
    setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char ip[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
    admit({std::move(fd), ip, ntohs(peer.sin_port), {}, 0, {}}, ClientConnection::kFirstRequestWait);
  }
}

void Listener::take_back_returned() {
  std::deque<Waiting> back;
  {
    std::lock_guard lock(mu_);
    back.swap(returned_);
  }
  for (auto& w : back) admit(std::move(w), ClientConnection::kKeepAliveWait);
}

void Listener::admit(Waiting w, Clock::duration first_byte_wait) {
  if (head_complete(w.received)) return hand_to_worker(std::move(w));
  const int fd = w.fd.get();
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP;
  ev.data.fd = fd;
  if (epoll_ctl(epoll_fd_.get(), EPOLL_CTL_ADD, fd, &ev) != 0) {
    std::lock_guard lock(mu_);
    --open_;
    return;
  }
  const auto now = Clock::now();
  const auto deadline = w.received.empty() ? now + first_byte_wait
                                           : now + ClientConnection::kHeadTime;
  auto& slot = waiting_[fd] = std::move(w);
  set_deadline(slot, deadline);
}

void Listener::on_readable(int fd) {
  const auto it = waiting_.find(fd);
  if (it == waiting_.end()) return;
  auto& w = it->second;
  const bool first_bytes = w.received.empty();
  char chunk[8192];
  while (true) {
    const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got > 0) {
      w.received.append(chunk, static_cast<std::size_t>(got));
      if (w.received.size() > ClientConnection::kMaxHead) break;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) break;
    return drop(fd);  // closed by the client, or broken
  }
  if (head_complete(w.received)) {
    Waiting ready = std::move(w);
    drop(fd);  // forgets the (now empty) slot, keeps the connection open
    return hand_to_worker(std::move(ready));
  }
  if (w.received.size() > ClientConnection::kMaxHead) {
    refuse(fd, w.ip, 431, "431 Request Header Fields Too Large");
    return drop(fd);
  }
  if (first_bytes) set_deadline(w, Clock::now() + ClientConnection::kHeadTime);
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
    --open_;
  }
  waiting_.erase(it);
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
    drop(deadlines_.begin()->second);
  }
}

int Listener::millis_to_next_deadline() const {
  if (deadlines_.empty()) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadlines_.begin()->first -
                                                                 Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

void Listener::worker(const Serve& serve) {
  while (true) {
    Waiting next;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
      if (stopping_) return;
      next = std::move(ready_.front());
      ready_.pop_front();
    }
    ClientConnection connection(std::move(next.fd), next.ip, next.port, local_ip_, port_,
                                std::move(next.received));
    {
      std::lock_guard lock(mu_);
      if (stopping_) return;
      active_.insert(&connection);
    }
    const bool last = next.requests + 1 >= kMaxRequestsPerConnection;
    const bool keep = serve(connection, last);

    std::lock_guard lock(mu_);
    active_.erase(&connection);
    if (keep && !stopping_ && !stop_requested_) {
      next.fd = connection.release(next.received);
      ++next.requests;
      returned_.push_back(std::move(next));
      const uint64_t one = 1;
      [[maybe_unused]] auto ignored = ::write(wake_fd_.get(), &one, sizeof one);
    } else {
      --open_;
    }
  }
}
