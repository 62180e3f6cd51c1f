// One client connection while a worker serves a request on it, as an httplib stream. The
// limits keep a slow or greedy client from holding the worker: a deadline for each phase
// of the request, a stall limit for every single read or write, and a byte budget for the
// request head and for the body. The Listener collects the whole request before a worker
// sees it, so these only guard reading it from the buffer and writing the answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include <httplib.h>

#include "common/unique_fd.h"

class ClientConnection : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  // Limits of one request. The first two are enforced while the Listener collects it.
  static constexpr auto kKeepAliveWait = std::chrono::seconds(5);  // idle between requests
  static constexpr auto kHeadTime = std::chrono::seconds(10);      // the whole head, from its start
  static constexpr auto kBodyTime = std::chrono::seconds(60);
  static constexpr auto kAnswerTime = std::chrono::seconds(60);  // writing the response
  static constexpr auto kStallTime = std::chrono::seconds(10);   // one read or write
  static constexpr std::size_t kMaxHead = 32 * 1024;

  // `received` holds bytes already read from the socket: the start of the request.
  ClientConnection(UniqueFd fd, std::string peer_ip, int peer_port, std::string local_ip, int local_port,
                   std::string received);

  // The request is for `client`: the peer itself, or the visitor a trusted proxy (`proxied`)
  // names. The remote address httplib sees, and so the route's and the log's, is the client's.
  void set_client(std::string client, bool proxied) {
    client_ip_ = std::move(client);
    proxied_ = proxied;
  }
  const std::string& peer_ip() const { return peer_ip_; }
  bool proxied() const { return proxied_; }

  // Gives up the socket and the bytes received but not yet consumed (a pipelined request).
  UniqueFd release(std::string& unread);

  // The head of a new request is being read: its time and size limits start.
  void begin_head();
  // The head is complete: the body (if any) may now take up to `body_bytes` more bytes.
  void begin_body(std::size_t body_bytes);
  // The response is about to be written.
  void begin_answer();

  Clock::time_point request_started() const { return request_started_; }

  // Set when the connection must not carry another request (an unread body, an error).
  void close_after_answer() { close_ = true; }
  bool closing() const { return close_; }

  // The Listener already told the client to go on with its body ("100 Continue"); the
  // same interim answer from httplib is then left out.
  void continue_was_sent() { continue_sent_ = true; }

  // Wakes a worker blocked on this connection, from another thread.
  void shut_down();
  int fd() const { return fd_.get(); }

  // httplib::Stream
  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return fd_.get(); }

 private:
  // Waits for `events` until the phase deadline or the stall limit; false on timeout.
  bool wait(short events, Clock::time_point deadline) const;
  bool fill();

  UniqueFd fd_;
  std::string peer_ip_, local_ip_, client_ip_;
  bool proxied_ = false;
  int peer_port_, local_port_;
  std::string buffer_;
  std::size_t begin_ = 0;          // buffer_[begin_..] is received and not yet consumed
  std::size_t budget_ = kMaxHead;  // bytes the current phase may still read
  Clock::time_point read_deadline_{};
  Clock::time_point write_deadline_{};
  Clock::time_point request_started_{};
  bool close_ = false;
  bool continue_sent_ = false;
};
