// The listening socket and the pool of worker threads behind it.
//
// A connection belongs to a worker only while one request is being served. Before that -
// a new connection, or one kept alive between requests - it waits here, watched by one
// epoll loop, until the whole request (head and body) has arrived and passed the strict
// pass of request_head.h. So idle clients, clients that send half a header and clients that
// trickle a body cost no worker; they are dropped when their time is up.
//
// Peers outside the whitelist are refused at accept, before a byte is read. Each peer
// address may hold only so many connections and so many requests in progress, so a few
// slow clients cannot starve the rest. Many slow clients on many addresses cannot either:
// once the table of connections is mostly taken, a new connection's head must arrive
// within a shorter time, and when the table is full a new connection takes the place of
// one that lingers after a refusal, else of the one furthest behind the minimum rate, in
// its head or its body (idle kept-alive ones included). A body must keep up that rate. When the process runs out of
// descriptors the listening socket leaves the epoll set until a connection closes (or a second passes), instead of
// waking the loop again and again.
#pragma once

#include <atomic>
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

#include "common/trusted_proxies.h"
#include "common/unique_fd.h"
#include "server/client_connection.h"
#include "server/incoming_request.h"
#include "server/metrics.h"
#include "server/peer_counts.h"
#include "server/whitelist.h"

struct ListenerLimits {
  std::size_t max_open = 512;             // connections at once; more get a 503
  std::size_t max_peer_connections = 64;  // connections at once from one address
  std::size_t max_peer_requests = 16;     // requests of one address served at once
  std::size_t max_body = 8 * 1024 * 1024;
  std::size_t max_body_framing = 1024 * 1024;  // chunk lines and trailers around it
  // Peers that speak for their clients. Their connections are not counted for their own
  // address: each request on one counts, from its head until its answer, for the client
  // the proxy names (connections and requests alike), so that the caps hold per visitor
  // behind the proxy and the proxy itself is never capped as if it were one visitor.
  TrustedProxies trusted_proxies;
};

class Listener {
 public:
  // Serves one request on the connection; true when the connection may carry another.
  // `last` asks to close it after this one.
  using Serve = std::function<bool(ClientConnection&, bool last)>;

  static constexpr std::size_t kMaxRequestsPerConnection = 1000;
  // A body must arrive at kMinBodyRate bytes a second or faster, after this grace: it is
  // refused (408) once fewer have come than the rate asks for by then.
  static constexpr auto kBodyGrace = std::chrono::seconds(10);
  static constexpr std::size_t kMinBodyRate = 32 * 1024;
  // A refused client gets this long to take its answer before the connection closes.
  static constexpr auto kLingerTime = std::chrono::seconds(2);
  static constexpr auto kAcceptRetry = std::chrono::seconds(1);
  // The head's time of a connection accepted while more than three quarters of the table
  // are taken.
  static constexpr auto kHeadTimeUnderPressure = std::chrono::seconds(2);
  // Connections accepted in a row before the loop reads what the accepted ones sent.
  static constexpr int kAcceptBatch = 32;

  // Binds `address` (IPv4 or IPv6; "::" takes IPv4 peers too) on `port` (0: any free
  // port). Throws std::runtime_error.
  Listener(const std::string& address, int port, Whitelist whitelist, ListenerLimits limits);
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int port() const { return port_; }
  // Connections accepted and not yet closed.
  std::size_t open_connections();
  const std::string& address() const { return local_ip_; }

  // Accepts and serves connections with `workers` threads until stop(); then closes
  // every connection and returns once the workers are done.
  void run(int workers, const Serve& serve);
  // Safe to call from any thread, also before run().
  void stop();

 private:
  using Clock = std::chrono::steady_clock;

  struct Waiting {
    Waiting(UniqueFd f, std::string peer, int peer_port, const ListenerLimits& limits)
        : fd(std::move(f)),
          ip(std::move(peer)),
          port(peer_port),
          request(ClientConnection::kMaxHead, limits.max_body, limits.max_body_framing) {}

    UniqueFd fd;
    std::string ip;  // the peer's
    int port = 0;
    bool proxied = false;      // the peer is a trusted proxy
    std::string client;        // whom the current request is for: the peer, or whom a proxy names
    std::string counted;       // the address whose connection count holds this one; empty: none
    std::string received;      // the request so far (and anything after it)
    std::size_t requests = 0;  // answered on this connection so far
    IncomingRequest request;
    Clock::time_point deadline{};
    Clock::time_point head_started{};  // when this request's head began to be awaited
    Clock::time_point body_started{};
    bool continue_sent = false;  // "100 Continue" went out for this request
    bool peer_closed = false;    // the client shut down its side after the request
    bool lingering = false;      // refused: reading what is left until the client closes
    std::size_t discarded = 0;
  };

  void worker(const Serve& serve);
  void accept_all();
  void pause_accepting();
  void resume_accepting();
  void take_back_returned();
  void admit(Waiting w, Clock::time_point deadline);
  // Closes a refused connection that lingers, else the one furthest behind the minimum rate,
  // in its head or its body; false when none waits.
  bool make_room();
  void on_readable(int fd);
  void advance(Waiting& w);
  void refuse(Waiting& w, int status);
  void refuse(Waiting& w, int status, Refusal why);
  void send_refusal(Waiting& w, int status);
  // Names the client of a proxied request whose head has arrived and counts the connection
  // for it; false when that client holds all the connections it may.
  bool attribute(Waiting& w);
  // The connection no longer counts for the client of its last request (with mu_ held).
  void detach_client(Waiting& w);
  void drain(Waiting& w);
  void hand_to_worker(Waiting w);
  void drop(int fd);
  void expire();
  int millis_to_next_deadline() const;
  void set_deadline(Waiting& w, Clock::time_point deadline);
  // The next request for a worker: the first whose peer is under its request cap.
  std::deque<Waiting>::iterator next_ready();
  void closed(const Waiting& w);  // with mu_ held

  UniqueFd listen_fd_;
  UniqueFd wake_fd_;  // eventfd: stop(), a connection handed back or closed
  UniqueFd epoll_fd_;
  int port_ = 0;
  std::string local_ip_;
  Whitelist whitelist_;
  ListenerLimits limits_;

  // Owned by the epoll loop alone.
  std::unordered_map<int, Waiting> waiting_;
  std::set<std::pair<Clock::time_point, int>> deadlines_;
  Clock::time_point resume_at_{};
  std::atomic<bool> accept_paused_{false};

  // Shared with the workers.
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Waiting> ready_;     // complete requests for the workers
  std::deque<Waiting> returned_;  // kept-alive connections handed back by workers
  std::set<ClientConnection*> active_;
  std::size_t open_ = 0;  // every connection accepted and not yet closed
  PeerCounts peers_;
  bool stop_requested_ = false;
  bool stopping_ = false;
};
