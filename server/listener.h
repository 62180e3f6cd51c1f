// The listening socket and the pool of worker threads behind it.
//
// A connection belongs to a worker only while one request is being served. Before that -
// a new connection, or one kept alive between requests - it waits here, watched by one
// epoll loop, until a whole request head has arrived. So idle clients and clients that
// send half a header cost no worker; they are dropped when their time is up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "server/client_connection.h"
#include "common/unique_fd.h"

class Listener {
 public:
  // Serves one request on the connection; true when the connection may carry another.
  // `last` asks to close it after this one.
  using Serve = std::function<bool(ClientConnection&, bool last)>;

  static constexpr std::size_t kMaxOpen = 512;  // connections at once; more get a 503
  static constexpr std::size_t kMaxRequestsPerConnection = 1000;

  // Binds every IPv4 interface on `port` (0: any free port). Throws std::runtime_error.
  explicit Listener(int port);
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int port() const { return port_; }

  // Accepts and serves connections with `workers` threads until stop(); then closes
  // every connection and returns once the workers are done.
  void run(int workers, const Serve& serve);
  // Safe to call from any thread, also before run().
  void stop();

 private:
  using Clock = std::chrono::steady_clock;

  struct Waiting {
    UniqueFd fd;
    std::string ip;
    int port = 0;
    std::string received;      // the head so far (and anything after it)
    std::size_t requests = 0;  // answered on this connection so far
    Clock::time_point deadline{};
  };

  void worker(const Serve& serve);
  void accept_all();
  void take_back_returned();
  void admit(Waiting w, Clock::duration first_byte_wait);
  void on_readable(int fd);
  void hand_to_worker(Waiting w);
  void drop(int fd);
  void expire();
  int millis_to_next_deadline() const;
  void set_deadline(Waiting& w, Clock::time_point deadline);

  UniqueFd listen_fd_;
  UniqueFd wake_fd_;  // eventfd: stop() or a connection handed back
  UniqueFd epoll_fd_;
  int port_ = 0;
  std::string local_ip_ = "0.0.0.0";

  // Owned by the epoll loop alone.
  std::unordered_map<int, Waiting> waiting_;
  std::set<std::pair<Clock::time_point, int>> deadlines_;

  // Shared with the workers.
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Waiting> ready_;     // complete heads for the workers
  std::deque<Waiting> returned_;  // kept-alive connections handed back by workers
  std::set<ClientConnection*> active_;
  std::size_t open_ = 0;          // every connection accepted and not yet closed
  bool stop_requested_ = false;
  bool stopping_ = false;
};
