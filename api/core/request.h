// The request as an API route sees it: query parameters (decoded the way the route server
// handed them over) and the request body.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quor::api {

// The value of query parameter `name` (first match; "" for a parameter without "="),
// or none when absent.
std::optional<std::string> dvq_get(std::string_view name);

// The value of `name` cut to `size` - 1 bytes; "" when absent.
std::string quor_query(std::string_view name, std::size_t size);
// Positive integer parameter: `fallback` when absent, empty, non-numeric or <= 0; values
// above 1000000000 (or outside 32 bits) give 1000000000. Only the first 31 bytes count.
int quor_query_int(std::string_view name, int fallback);

inline constexpr std::size_t QUOR_BODY_MAX = 8388608;
// The body from POST_BODY_FILE, else up to CONTENT_LENGTH (capped at 8 MiB) bytes of
// standard input; none when there is no body.
std::optional<std::string> quor_request_body();

}  // namespace quor::api
