// Password guesses per client address, counted across route processes and both daemons:
// one small file per address in a directory of the data directory (never the cache, whose
// cap may evict files), read and written under a lock. A guess is counted before the
// password is compared, so a guess that cannot be counted is refused instead of being free.
// The first QUOR_THROTTLE_FREE failures cost nothing; after that every further try must
// wait 2^(failures - free) seconds (at most QUOR_THROTTLE_MAX_WAIT) after the last failure.
// A success clears the count; otherwise it is kept for QUOR_THROTTLE_KEEP after the last
// failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/unique_fd.h"

inline constexpr int QUOR_THROTTLE_FREE = 5;
inline constexpr int QUOR_THROTTLE_MAX_WAIT = 900;
inline constexpr int QUOR_THROTTLE_KEEP = 24 * 3600;

// The directory of the counters in the data directory `data_dir`.
std::string quor_throttle_dir(const std::string& data_dir);

// One password guess from `addr`, counted as a failure when it is made; passed() takes the
// count back when the password was right.
class SignInAttempt {
 public:
  SignInAttempt(const std::string& dir, std::string_view addr, long long now);

  // Why the guess could not be counted ("cannot record sign-in attempts: <reason>"); the
  // password must then not be compared.
  const std::optional<std::string>& error() const { return error_; }
  // Seconds the address must still wait; the guess was not counted and must be refused.
  std::optional<int> wait() const { return wait_; }
  // The password was right: the address's count is cleared.
  void passed();

 private:
  std::string path_;
  UniqueFd fd_;
  std::optional<std::string> error_;
  std::optional<int> wait_;
};
