// Runs jobs 0..count-1 on up to `workers` threads that take indexes from one shared
// counter under a mutex, the way the basics fetch spreads its chunks. With one worker, or
// when no thread can be started, the calling thread does the work itself. Returns after
// every job has run and every thread has been joined.
#pragma once

#include <cstddef>
#include <functional>

namespace quor::api {

// The number of threads actually started (0: everything ran on the calling thread).
int work_queue_run(std::size_t count, int workers, const std::function<void(std::size_t)>& job);

}  // namespace quor::api
