// Fits the server's limits to the descriptors the process may open (RLIMIT_NOFILE), so that
// running out of descriptors is the rare case rather than the way overload shows. Every open
// connection takes one descriptor and every running route up to five (two pipes and a
// process descriptor); a few more are the server's own.
#pragma once

#include <cstddef>
#include <cstdint>

struct DescriptorBudget {
  int routes;        // route processes at once
  std::size_t open;  // connections at once
};

inline constexpr std::uint64_t kOwnDescriptors = 16;
inline constexpr std::uint64_t kDescriptorsPerRoute = 5;

// The limits that fit `descriptors`: routes get at most half of what is left after the
// server's own, connections the rest; each stays at least 1 and never grows.
DescriptorBudget fit_to_descriptors(std::uint64_t descriptors, int routes, std::size_t open);

// Raises the soft descriptor limit to the hard one and returns the limit then in force.
std::uint64_t raise_descriptor_limit();
