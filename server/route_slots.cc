/*
 * Counts the free slots under one mutex: acquire() takes one or waits, and a Permit gives it back
 * through release() when destroyed, which wakes a single waiter.
 */
#include "server/route_slots.h"

std::optional<RouteSlots::Permit> RouteSlots::acquire(std::chrono::steady_clock::duration wait) {
  std::unique_lock lock(mu_);
  // Stopping wins even when a slot is free.
  if (!cv_.wait_for(lock, wait, [this] { return stopping_ || free_ > 0; }) || stopping_) {
    return std::nullopt;
  }
  --free_;
  return Permit(this);
}

void RouteSlots::stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
}

int RouteSlots::in_use() {
  std::lock_guard lock(mu_);
  return count_ - free_;
}

void RouteSlots::release() {
  {
    std::lock_guard lock(mu_);
    ++free_;
  }
  cv_.notify_one();
}
