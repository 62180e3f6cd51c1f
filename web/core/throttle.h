// Failed sign-ins per client address, counted across route processes: one small file per
// address under the cache directory, read and written under a lock. The first
// QUOR_THROTTLE_FREE failures cost nothing; after that every further try must wait
// 2^(failures - free) seconds (at most QUOR_THROTTLE_MAX_WAIT) after the last failure. A
// success from the address clears its count; a count is forgotten after the longest wait.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quor::web {

inline constexpr int QUOR_THROTTLE_FREE = 5;
inline constexpr int QUOR_THROTTLE_MAX_WAIT = 900;

// The directory of the counters: <cache dir>/throttle.
std::string quor_throttle_dir();
// Seconds the address must still wait before its next try at `now`; none when it may try.
std::optional<int> quor_throttle_wait(std::string_view addr, long long now);
// Counts a failed try from the address.
void quor_throttle_failed(std::string_view addr, long long now);
// Clears the address's count after a success.
void quor_throttle_passed(std::string_view addr);

// The whole 429 answer for a throttled visitor (JSON when the query asks for it).
std::string quor_throttle_answer(int wait);

}  // namespace quor::web
