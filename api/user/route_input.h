// What the user routes read from a request besides the profile: the signed-in user whose
// keys they touch, and strict numbers from the query. The `u_require_*` functions answer
// the error envelope and end the process when the request cannot go on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace quor::api {

// The whole text as a finite decimal number, or none (empty, trailing text, nan, inf).
std::optional<double> u_parse_number(std::string_view text);
// The whole text as a non-negative integer up to `max`, or none.
std::optional<std::int64_t> u_parse_count(std::string_view text, std::int64_t max);

// The signed-in user id: 401 "no_user" without one, 400 "bad_user" for an id that cannot
// stand in a store key.
std::string u_require_user();
// The "id" parameter when it is a title id; else 400 "bad_id".
std::string u_require_title();
// An optional whole-number parameter (0-`max`, `fallback` when absent or empty); else 400.
std::int64_t u_require_count(std::string_view name, std::int64_t max, std::int64_t fallback);
// A title id the profile's own catalogue holds, or anything that is no title id (which the
// caller refuses in its own words); else 404 "not_found": a Kids profile reaches the titles
// of its own catalogue only.
void u_require_profile_title(std::string_view id);
// The method is one of `allowed` (a space-separated list); else 405 "method".
std::string_view u_require_method(std::string_view allowed);

// What a user route that changes or lists a profile's keys starts from.
struct UserRequest {
  std::string_view method;
  std::string user;
  int profile;
};
// The start those routes share, in this order: the caller signed in (else the refusal),
// the method one of `allowed`, the user and the profile.
UserRequest u_route_begin(std::string_view allowed);

// Begins a user route's answer in `doc`: an object holding "ok":true and "profile".
quor::json::Value& u_answer_begin(quor::json::Doc& doc, int profile);

}  // namespace quor::api
