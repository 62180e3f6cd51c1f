/*
 * Shares a count of descriptors out between route processes and connections, and lifts the
 * process's own limit to supply such a count.
 */
#include "server/descriptor_budget.h"

#include <sys/resource.h>

#include <algorithm>

// With 1024 descriptors and 200 routes asked for, 1008 are spare, half of them hold 100 routes,
// and those leave room for 508 connections.
DescriptorBudget fit_to_descriptors(std::uint64_t descriptors, int routes, std::size_t open) {
  const std::uint64_t spare = descriptors > kOwnDescriptors ? descriptors - kOwnDescriptors : 0;
  const auto route_room = std::max<std::uint64_t>(1, spare / 2 / kDescriptorsPerRoute);
  DescriptorBudget budget;
  budget.routes = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(routes), route_room));
  const std::uint64_t route_fds = static_cast<std::uint64_t>(budget.routes) * kDescriptorsPerRoute;
  const std::uint64_t open_room = spare > route_fds ? spare - route_fds : 1;
  budget.open = static_cast<std::size_t>(std::min<std::uint64_t>(open, open_room));
  return budget;
}

std::uint64_t raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  // "No limit" becomes the largest count, so later arithmetic can treat it as a number.
  return limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : limit.rlim_cur;
}
