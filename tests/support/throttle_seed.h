// Failed password guesses put on an address's count directly, as if made just now, so a
// process test meets the back-off however long the machine takes between its requests.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "common/sign_in_throttle.h"

namespace quor::test {

// Counts `n` more failed guesses from `addr` in the throttle of data directory `data_dir`.
inline void add_failed_guesses(const std::string& data_dir, std::string_view addr, int n) {
  for (int i = 0; i < n; ++i) SignInAttempt(quor_throttle_dir(data_dir), addr, std::time(nullptr));
}

}  // namespace quor::test
