/*
 * Checks that PeerCounts holds its caps for each address separately and survives unmatched calls,
 * and that fit_to_descriptors shrinks the route and connection limits to fit a number of
 * descriptors.
 */
#include <gtest/gtest.h>

#include "server/descriptor_budget.h"
#include "server/peer_counts.h"

namespace {

TEST(PeerCounts, CapsConnectionsAndRequestsPerAddress) {
  // Two connections and one request for each address.
  PeerCounts peers(2, 1);
  EXPECT_TRUE(peers.open("10.0.0.1"));
  EXPECT_TRUE(peers.open("10.0.0.1"));
  EXPECT_FALSE(peers.open("10.0.0.1"));
  EXPECT_TRUE(peers.open("10.0.0.2"));  // another address has its own count
  peers.close("10.0.0.1");
  EXPECT_TRUE(peers.open("10.0.0.1"));

  EXPECT_TRUE(peers.may_begin_request("10.0.0.1"));
  peers.begin_request("10.0.0.1");
  EXPECT_FALSE(peers.may_begin_request("10.0.0.1"));
  EXPECT_TRUE(peers.may_begin_request("10.0.0.2"));
  peers.end_request("10.0.0.1");
  EXPECT_TRUE(peers.may_begin_request("10.0.0.1"));
}

TEST(PeerCounts, ClosingMoreThanOpenedCountsNothing) {
  PeerCounts peers(1, 1);
  peers.close("10.0.0.1");
  peers.end_request("10.0.0.1");
  EXPECT_EQ(peers.connections("10.0.0.1"), 0u);
  // Had the stray close wrapped the count below zero, this first open would be refused.
  EXPECT_TRUE(peers.open("10.0.0.1"));
  EXPECT_FALSE(peers.open("10.0.0.1"));
}

TEST(DescriptorBudget, FitsRoutesAndConnectionsIntoTheLimit) {
  struct Case {
    std::uint64_t descriptors;
    int routes;
    std::size_t open;
    int want_routes;
    std::size_t want_open;
  };
  // The 256 row follows the same sums as the 64 one: 240 spare, 24 routes taking 120 at 5 each,
  // and 120 left for connections.
  const Case cases[] = {
      {1024, 32, 512, 32, 512},                            // the usual limit leaves the defaults alone
      {1u << 20, 32, 512, 32, 512}, {64, 32, 512, 4, 28},  // 48 spare: 4 routes (20), 28 connections
      {256, 32, 512, 24, 120},      {20, 32, 512, 1, 1},   // never below one of each
      {0, 32, 512, 1, 1},
  };
  for (const auto& c : cases) {
    const auto b = fit_to_descriptors(c.descriptors, c.routes, c.open);
    EXPECT_EQ(b.routes, c.want_routes) << c.descriptors;
    EXPECT_EQ(b.open, c.want_open) << c.descriptors;
  }
}

}  // namespace
