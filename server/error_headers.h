// The security headers of the answers the server writes itself (refusals, a path without
// a route, a route that failed or ran out of time): a plain-text body that may load
// nothing, be framed by no page, and is never sniffed as another type.
#pragma once

#include <string_view>
#include <utility>

inline constexpr std::pair<std::string_view, std::string_view> kErrorHeaders[] = {
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "same-origin"},
    {"Content-Security-Policy", "default-src 'none'; frame-ancestors 'none'"},
};
