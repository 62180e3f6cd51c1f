/*
 * Keeps unfinished requests open against a server from one background thread, while visit measures
 * how an ordinary client fares. The thread walks over all its connections, replaces those the
 * server has closed and counts them in reopened_, which wait_until_full polls from the test's
 * thread. Destroying the object stops the thread and then closes the connections.
 */
#include "tests/server/slow_heads.h"

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>

#include <atomic>
#include <string_view>

#include "common/unique_fd.h"
#include "tests/server/server_process.h"

namespace server_test {

namespace {

constexpr std::string_view kHalfHead = "GET /ok HTTP/1.1\r\nHost: x\r\nX-Slow: ";
constexpr std::string_view kBodyHead = "POST /ok HTTP/1.1\r\nHost: x\r\nContent-Length: 8000000\r\n\r\nx";
constexpr auto kTrickle = std::chrono::milliseconds(500);

// MSG_DONTWAIT keeps one stuck peer from stalling the whole round; a partial write counts as
// failure.
bool send_all(int fd, std::string_view bytes) {
  return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(bytes.size());
}

// True when the server has closed the connection (or reset it).
bool closed_by_server(int fd) {
  char byte;
  // Peeking leaves an early answer unread, so a connection with pending data still counts as open.
  const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

}  // namespace

SlowHeads::SlowHeads(int port, int addresses, int per_address, SlowPart part, bool trickle) {
  const std::string_view first = part == SlowPart::Head ? kHalfHead : kBodyHead;
  struct Held {
    std::string from;
    UniqueFd fd;
  };
  std::vector<Held> held;
  for (int a = 0; a < addresses; ++a)
    for (int i = 0; i < per_address; ++i) held.push_back({"127.0.0." + std::to_string(2 + a), UniqueFd()});
  thread_ = std::jthread([this, port, first, trickle, held = std::move(held)](std::stop_token stop) mutable {
    while (!stop.stop_requested()) {
      for (auto& h : held) {
        if (stop.stop_requested()) break;
        // The extra "a" lengthens the X-Slow value or the announced body, and so never completes
        // the request.
        if (h.fd && (closed_by_server(h.fd.get()) || (trickle && !send_all(h.fd.get(), "a")))) {
          h.fd.reset();
          ++reopened_;
        }
        if (!h.fd) {
          h.fd = connect_from(port, h.from);
          if (h.fd && !send_all(h.fd.get(), first)) h.fd.reset();
        }
      }
      // Sleeping in ten 50 ms slices lets the destructor's join return soon after the stop
      // request.
      for (int i = 0; i < 10 && !stop.stop_requested(); ++i) std::this_thread::sleep_for(kTrickle / 10);
    }
  });
}

SlowHeads::~SlowHeads() {
  thread_.request_stop();
  thread_.join();
}

// One closed connection is enough, whatever the server closed it for.
bool SlowHeads::wait_until_full(std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (reopened_.load() == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return reopened_.load() > 0;
}

void raise_own_descriptor_limit(unsigned long wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= wanted) return;
  // An unprivileged process cannot go above its hard limit, so the request is cut to it.
  limit.rlim_cur = std::min<rlim_t>(wanted, limit.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::vector<VisitorTry> visit(int port, const std::string& target, int tries, std::chrono::milliseconds wait) {
  std::vector<VisitorTry> results;
  for (int i = 0; i < tries; ++i) {
    const auto reply = raw_request(port, "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", wait);
    results.push_back({status_of(reply.text), reply.took});
  }
  return results;
}

}  // namespace server_test
