// The request as an API route sees it: query parameters (decoded the way the route server
// handed them over) and the request body.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quor::api {

// The value of query parameter `name` (first match; "" for a parameter without "="),
// or none when absent. A value that is not UTF-8 once decoded answers 400 and ends the
// process, before any upstream call (Latin-1 is not repaired).
std::optional<std::string> dvq_get(std::string_view name);

// The value of `name` cut to `size` - 1 bytes (to nothing for size 0); none when absent,
// as the web's quor_query, which cuts to 511 bytes.
std::optional<std::string> quor_query(std::string_view name, std::size_t size);
// Positive integer parameter: `fallback` when absent, empty, non-numeric or <= 0; values
// above 1000000000 (or outside 32 bits) give 1000000000. Only the first 31 bytes count.
int quor_query_int(std::string_view name, int fallback);

// Profiles are numbered 0-64.
inline constexpr int QUOR_PROFILE_MAX = 64;
inline constexpr std::string_view QUOR_PROFILE_REFUSAL = "profile must be a whole number from 0 to 64";
// The profile a request names: the "profile" value (`query_value`, none or "" when not
// given) when it is a whole number 0-64, else none; without one, `configured` when it
// is 0-64, else 0.
std::optional<int> quor_profile_from(std::optional<std::string_view> query_value, int configured);
// The profile of this request, by that rule over the query and QUOR_PROFILE_ID. A
// "profile" that is not a whole number from 0 to 64 is answered 400 and the route ends.
int quor_request_profile();

inline constexpr std::size_t QUOR_BODY_MAX = 8388608;
// The body from POST_BODY_FILE, else up to CONTENT_LENGTH (capped at 8 MiB) bytes of
// standard input; none when there is no body.
std::optional<std::string> quor_request_body();

}  // namespace quor::api
