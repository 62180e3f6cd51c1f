// Per-peer counts behind the per-peer caps: connections open and requests in progress for
// each client address, so that a few clients on one address cannot take every connection
// or every worker. Not thread-safe: the Listener keeps it under its own lock.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

class PeerCounts {
 public:
  PeerCounts(std::size_t max_connections, std::size_t max_requests)
      : max_connections_(max_connections), max_requests_(max_requests) {}

  // Counts a new connection from `peer`; false (and nothing counted) at the cap.
  bool open(const std::string& peer);
  void close(const std::string& peer);

  bool may_begin_request(const std::string& peer) const;
  void begin_request(const std::string& peer);
  void end_request(const std::string& peer);

  std::size_t connections(const std::string& peer) const;

 private:
  struct Counts {
    std::size_t connections = 0;
    std::size_t requests = 0;
  };
  void forget_if_idle(const std::string& peer);

  std::size_t max_connections_, max_requests_;
  std::unordered_map<std::string, Counts> peers_;
};
