/*
 * Serves httplib's reads from a buffer and its writes straight to the socket, both limited in time
 * and the reads also in bytes. A request goes through begin_head, begin_body and begin_answer in
 * that order; they set the deadlines and the byte budget that later calls obey. recv and send do
 * not block: they try first and turn to wait only on EAGAIN, so the phase deadline and the stall
 * limit bound the waiting. After the answer, release hands on the socket with what was received
 * beyond this request.
 */
#include "server/client_connection.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

int millis_until(ClientConnection::Clock::time_point deadline) {
  // Rounds up, so that 0.4 ms left still waits 1 ms instead of counting as expired.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - ClientConnection::Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

}  // namespace

// client_ip_ copies the member and not the moved-from parameter, which works because peer_ip_ is
// declared before it.
ClientConnection::ClientConnection(UniqueFd fd, std::string peer_ip, int peer_port, std::string local_ip,
                                   int local_port, std::string received)
    : fd_(std::move(fd)),
      peer_ip_(std::move(peer_ip)),
      local_ip_(std::move(local_ip)),
      client_ip_(peer_ip_),
      peer_port_(peer_port),
      local_port_(local_port),
      buffer_(std::move(received)) {}

UniqueFd ClientConnection::release(std::string& unread) {
  unread = buffer_.substr(begin_);
  buffer_.clear();
  begin_ = 0;
  return std::move(fd_);
}

void ClientConnection::begin_head() {
  request_started_ = Clock::now();
  read_deadline_ = request_started_ + kHeadTime;
  write_deadline_ = request_started_ + kHeadTime;  // for errors answered right away
  budget_ = kMaxHead;
}

void ClientConnection::begin_body(std::size_t body_bytes) {
  const auto now = Clock::now();
  read_deadline_ = now + kBodyTime;
  write_deadline_ = now + kBodyTime;
  // Replaces what was left of the head's budget; with 0 the next read fails at once.
  budget_ = body_bytes;
}

void ClientConnection::begin_answer() { write_deadline_ = Clock::now() + kAnswerTime; }

// Shuts down without closing, so the descriptor number stays owned and cannot be reused while the
// worker still holds it.
void ClientConnection::shut_down() { ::shutdown(fd_.get(), SHUT_RDWR); }

bool ClientConnection::wait(short events, Clock::time_point deadline) const {
  // Fixed before the loop, so interrupted polls do not extend the wait.
  const auto limit = std::min(deadline, Clock::now() + kStallTime);
  while (true) {
    pollfd p{fd_.get(), events, 0};
    const int ready = poll(&p, 1, millis_until(limit));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Called with every received byte consumed; false when the client is gone or too slow.
bool ClientConnection::fill() {
  buffer_.resize(8192);
  begin_ = 0;
  while (true) {
    const ssize_t got = recv(fd_.get(), buffer_.data(), buffer_.size(), MSG_DONTWAIT);
    if (got > 0) {
      buffer_.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN && wait(POLLIN, read_deadline_)) continue;
    // Without this, the resized but unfilled bytes would be handed out as received.
    buffer_.clear();
    return false;
  }
}

bool ClientConnection::is_readable() const { return begin_ < buffer_.size() || wait(POLLIN, read_deadline_); }

bool ClientConnection::is_writable() const { return wait(POLLOUT, write_deadline_); }

ssize_t ClientConnection::read(char* ptr, size_t size) {
  if (budget_ == 0) return -1;
  if (begin_ == buffer_.size() && !fill()) return -1;
  // With 100 bytes buffered and a budget of 60, a read of 4096 gives 60; the other 40 stay for
  // release.
  const auto n = std::min({size, buffer_.size() - begin_, budget_});
  std::memcpy(ptr, buffer_.data() + begin_, n);
  begin_ += n;
  budget_ -= n;
  return static_cast<ssize_t>(n);
}

ssize_t ClientConnection::write(const char* ptr, size_t size) {
  // The flag covers the next write only, whatever it holds; a matching one is reported as sent.
  if (continue_sent_) {
    continue_sent_ = false;
    if (std::string_view(ptr, size) == "HTTP/1.1 100 Continue\r\n\r\n") return static_cast<ssize_t>(size);
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = send(fd_.get(), ptr + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && errno == EAGAIN) {
      if (!wait(POLLOUT, write_deadline_)) return -1;
    } else {
      return -1;
    }
  }
  return static_cast<ssize_t>(size);
}

void ClientConnection::get_remote_ip_and_port(std::string& ip, int& port) const {
  ip = client_ip_;
  port = peer_port_;
}

void ClientConnection::get_local_ip_and_port(std::string& ip, int& port) const {
  ip = local_ip_;
  port = local_port_;
}
