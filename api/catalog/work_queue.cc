#include "api/catalog/work_queue.h"

#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace quor::api {

namespace {

// The shared counter: the only datum the workers write in common.
class NextIndex {
 public:
  explicit NextIndex(std::size_t count) : count_(count) {}

  std::optional<std::size_t> take() {
    std::lock_guard lock(mu_);
    if (next_ >= count_) return std::nullopt;
    return next_++;
  }

 private:
  std::mutex mu_;
  std::size_t next_ = 0;
  const std::size_t count_;
};

}  // namespace

int work_queue_run(std::size_t count, int workers, const std::function<void(std::size_t)>& job) {
  NextIndex queue(count);
  auto drain = [&] {
    while (auto i = queue.take()) job(*i);
  };
  if (workers <= 1 || count <= 1) {
    drain();
    return 0;
  }
  int started = 0;
  {
    std::vector<std::jthread> threads;  // joined when the scope ends
    try {
      threads.reserve(static_cast<std::size_t>(workers));
      for (int i = 0; i < workers; ++i) {
        threads.emplace_back(drain);
        ++started;
      }
    } catch (const std::system_error&) {
      // Threads already running take every job; without any, the loop below does.
    } catch (const std::bad_alloc&) {
    }
  }
  drain();  // nothing left unless no thread could be started
  return started;
}

}  // namespace quor::api
