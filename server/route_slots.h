// Bounds the number of route processes running at once (SERVER_MAX_ROUTES). A request
// that finds every slot taken waits a while for one and is then turned away.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

class RouteSlots {
 public:
  explicit RouteSlots(int count) : count_(count), free_(count) {}

  // Holds one slot until it goes out of scope.
  class Permit {
   public:
    explicit Permit(RouteSlots* slots) : slots_(slots) {}
    Permit(Permit&& other) noexcept : slots_(std::exchange(other.slots_, nullptr)) {}
    Permit(const Permit&) = delete;
    Permit& operator=(const Permit&) = delete;
    Permit& operator=(Permit&&) = delete;
    ~Permit() {
      if (slots_) slots_->release();
    }

   private:
    RouteSlots* slots_;
  };

  // None when no slot came free within `wait` or the server is stopping.
  std::optional<Permit> acquire(std::chrono::steady_clock::duration wait);
  // Wakes every waiter; later calls to acquire() fail.
  void stop();
  // Slots held now, and how many there are.
  int in_use();
  int count() const { return count_; }

 private:
  void release();

  std::mutex mu_;
  std::condition_variable cv_;
  const int count_;
  int free_;
  bool stopping_ = false;
};
