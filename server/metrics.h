// The route server's counters and gauges, written in the Prometheus text format for
// GET /metrics: the build (dravel_quor_build_info), requests by route and status class, how
// long route runs take (a histogram), how route runs ended, the wait for a route slot (a
// histogram), route slots in use, open connections, refusals by reason and bytes sent by
// content coding. One instance per process; every method is safe from any thread.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

// Why the server turned a client away without running a route.
enum class Refusal {
  PeerCap,          // the client's address holds too many connections
  ConnectionsFull,  // the server holds as many connections as it may
  SlotsFull,        // no route slot came free in time
  BadFraming,       // a request head that could be read two ways, or is malformed
  Timeout,          // the request did not arrive in time
  TooLarge,         // head or body over its limit
  NotAllowed,       // a peer outside the address whitelist
  RouteTimeout,     // a route ran past its time limit
};

// How a route run ended, for dravel_server_route_exits_total.
enum class RouteExit {
  Answered,    // exit code 0 with a well-formed head
  ExitCode,    // a non-zero exit code
  Signal,      // killed by a signal
  BadHead,     // exit code 0 without a well-formed head
  Timeout,     // ran past its time limit
  TooLarge,    // wrote more than the answer limit
  NotStarted,  // could not be started
  SlotWait,    // found no free route slot in time, so never ran
};

class ServerMetrics {
 public:
  // Upper bounds of the route-time histogram's buckets, in seconds.
  static constexpr std::array<double, 13> kBuckets = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60};
  // Upper bounds of the slot-wait histogram's buckets, in seconds (a wait ends at 10 s).
  static constexpr std::array<double, 13> kWaitBuckets = {0.0001, 0.0005, 0.001, 0.005, 0.01, 0.025, 0.05,
                                                          0.1,    0.25,   0.5,   1,     2.5,  5};

  static ServerMetrics& instance();

  // Where the gauges come from (the listener's connections, the route slots).
  void set_gauges(std::function<std::size_t()> open_connections, std::function<std::size_t()> slots_in_use,
                  std::size_t slots);

  // One answered request: `route` is the route's path in the route directory ("" when no
  // route ran), `encoding` its Content-Encoding ("" for none).
  void count_request(std::string_view route, int status, std::string_view encoding, std::size_t bytes);
  void observe_route_time(std::string_view route, std::chrono::steady_clock::duration took);
  void refused(Refusal why);
  void route_exit(RouteExit how);
  // How long a request waited for a route slot (also when none came free).
  void observe_slot_wait(std::chrono::steady_clock::duration waited);
  // A refusal the listener answered with `status` (400, 403, 408, 413, 414, 431, 503).
  void refused_with_status(int status);

  std::string text() const;

 private:
  struct Histogram {
    std::array<std::uint64_t, kBuckets.size()> counts{};  // not cumulative
    std::uint64_t count = 0;
    double sum = 0;
  };

  mutable std::mutex mu_;
  std::map<std::pair<std::string, int>, std::uint64_t> requests_;  // (route, status class)
  std::map<std::string, Histogram> route_times_;
  std::map<std::string, std::uint64_t> bytes_out_;  // by content coding
  std::array<std::atomic<std::uint64_t>, 8> refusals_{};
  std::array<std::atomic<std::uint64_t>, 8> route_exits_{};
  Histogram slot_wait_;
  std::function<std::size_t()> open_connections_, slots_in_use_;
  std::size_t slots_ = 0;
};

// Label values quoted for the text format: backslash, double quote and line feed escaped.
std::string metrics_label(std::string_view value);
