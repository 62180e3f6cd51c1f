// Pages the web keeps are kept in brotli too: compressed once per page, at a quality above
// the route server's fast on-the-fly setting, and sent as they are to browsers that take
// brotli (the route server passes an answer that names its Content-Encoding unchanged).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quor::web {

// Brotli quality of kept pages. Over the home page's 150 KB first part: quality 3 (the route
// server's own) gives 26.7 KB, 5 about 23 KB for a few milliseconds once per page.
inline constexpr int QUOR_KEPT_BROTLI_QUALITY = 5;

// Whether brotli may be sent at all: the route server's SERVER_COMPRESSION is not "off"
// or "gzip".
bool quor_brotli_allowed();
// Whether this answer may go out in brotli: allowed, and the request's Accept-Encoding
// gives "br" (or "*") a weight above 0.
bool quor_request_takes_brotli();
// `body` in brotli at QUOR_KEPT_BROTLI_QUALITY; none when the encoder fails.
std::optional<std::string> quor_brotli(std::string_view body);

}  // namespace quor::web
