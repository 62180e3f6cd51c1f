/*
 * Keeps one map entry for each address in use, where a missing entry means zero connections and
 * zero requests. Raising a count creates the entry on demand, and lowering one drops it when both
 * counts reach zero, so the map does not grow with every address ever seen.
 */
#include "server/peer_counts.h"

bool PeerCounts::open(const std::string& peer) {
  auto& counts = peers_[peer];
  if (counts.connections >= max_connections_) {
    // With a cap of 0, the lookup above has just created an entry that must go again.
    forget_if_idle(peer);
    return false;
  }
  ++counts.connections;
  return true;
}

void PeerCounts::close(const std::string& peer) {
  const auto it = peers_.find(peer);
  // An unmatched close is ignored, since lowering an unsigned zero would wrap to a huge count and
  // block the address.
  if (it == peers_.end() || it->second.connections == 0) return;
  --it->second.connections;
  forget_if_idle(peer);
}

bool PeerCounts::may_begin_request(const std::string& peer) const {
  const auto it = peers_.find(peer);
  return it == peers_.end() || it->second.requests < max_requests_;
}

// Tests no cap itself; that is the job of may_begin_request, called beforehand.
void PeerCounts::begin_request(const std::string& peer) { ++peers_[peer].requests; }

void PeerCounts::end_request(const std::string& peer) {
  const auto it = peers_.find(peer);
  if (it == peers_.end() || it->second.requests == 0) return;
  --it->second.requests;
  forget_if_idle(peer);
}

std::size_t PeerCounts::connections(const std::string& peer) const {
  const auto it = peers_.find(peer);
  return it == peers_.end() ? 0 : it->second.connections;
}

void PeerCounts::forget_if_idle(const std::string& peer) {
  const auto it = peers_.find(peer);
  if (it != peers_.end() && it->second.connections == 0 && it->second.requests == 0) {
    peers_.erase(it);
  }
}
