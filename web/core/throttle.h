// The web's side of the sign-in throttle (common/sign_in_throttle.h): guesses are counted
// per client address in the data directory, and the answers for a visitor who must wait
// or whose guess cannot be counted.
#pragma once

#include <string>
#include <string_view>

#include "common/sign_in_throttle.h"

namespace quor::web {

// A password guess from the visitor's address (REMOTE_ADDR) at `now`.
SignInAttempt quor_sign_in_attempt(long long now);

// The whole 429 answer for a throttled visitor (JSON when the query asks for it).
std::string quor_throttle_answer(int wait);
// The whole 503 answer when a guess cannot be counted (JSON when the query asks for it).
std::string quor_throttle_unrecorded_answer(std::string_view error);

}  // namespace quor::web
