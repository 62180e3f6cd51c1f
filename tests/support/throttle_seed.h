// Failed password guesses put on an address's count directly, so a process test meets the
// back-off however long the machine takes between its requests.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "common/sign_in_throttle.h"

namespace quor::test {

// Counts `n` more failed guesses from `addr` in the throttle of data directory `data_dir`.
// Each is dated a longest wait after the one before, so no wait earned by the failures
// already counted (or by the earlier of these) can refuse it: all `n` are counted, and the
// address then waits well past the end of any test.
inline void add_failed_guesses(const std::string& data_dir, std::string_view addr, int n) {
  const long long now = std::time(nullptr);
  for (int i = 1; i <= n; ++i)
    SignInAttempt(quor_throttle_dir(data_dir), addr, now + static_cast<long long>(i) * QUOR_THROTTLE_MAX_WAIT);
}

}  // namespace quor::test
