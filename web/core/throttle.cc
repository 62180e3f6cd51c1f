/*
 * Ties the shared sign-in throttle to the current request's address and data directory, and builds
 * the refusals as whole answers in text, which the caller has to send.
 */
#include "web/core/throttle.h"

#include "common/env.h"
#include "web/core/config.h"
#include "web/core/out.h"
#include "web/core/query.h"

namespace quor::web {

SignInAttempt quor_sign_in_attempt(long long now) {
  return SignInAttempt(quor_throttle_dir(quor_web_data_dir()), env_text("REMOTE_ADDR"), now);
}

std::string quor_throttle_answer(int wait) {
  const std::string message =
      "Too many wrong passwords from this address. Try again in " + std::to_string(wait) + " seconds.";
  // The same wait goes into the header and the message: 30 gives "Retry-After: 30" and "30
  // seconds".
  const std::string head = out_status_text(429) + "Retry-After: " + std::to_string(wait) + "\r\n";
  // The 429 status is already in `head`, so the JSON part is built with 200.
  if (quor_wants_json()) return head + out_json_text(200, quor_json_err_body("too_many_attempts", message));
  return head + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + message + "\n";
}

std::string quor_throttle_unrecorded_answer(std::string_view error) {
  if (quor_wants_json()) return out_json_text(503, quor_json_err_body("unavailable", error));
  return out_status_text(503) + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + std::string(error) + "\n";
}

}  // namespace quor::web
