// Validators for private pages: a page's ETag is derived from what it is drawn from (the
// model's tag and anything else the route names), the cookies that change the drawing
// (theme, card style, profile), who the user chip shows and the build, so a reload of an
// unchanged page gets 304 without the page being sent again. Pages stay "Cache-Control: private, no-cache".
#pragma once

#include <string>
#include <string_view>

#include "web/core/model_cache.h"

namespace quor::web {

// The tag of a page drawn from `sources` for this request (its target and the forwarded
// host and prefix that links are made from).
std::string quor_page_etag(std::string_view sources);
// Answers 304 when the request's If-None-Match names `etag`; returns otherwise.
void quor_page_not_modified_if_matches(const std::string& etag);
// quor_page_emit with the tag and "Cache-Control: private, no-cache".
[[noreturn]] void quor_page_emit_tagged(std::string_view html, const std::string& etag);
// The same for a page kept in brotli ("Content-Encoding: br", "Vary: Accept-Encoding").
[[noreturn]] void quor_page_emit_brotli(const EncodedPage& page, const std::string& etag);
// Answers 304 when the request names `etag`, else the page kept for `slot` under that tag
// (in brotli when the request takes it), and ends the process; returns when none is kept.
void quor_answer_kept_page(std::string_view slot, const std::string& etag);
// Keeps `html` for `slot` under `etag` and answers it (in brotli when the request takes it).
[[noreturn]] void quor_keep_and_emit_page(std::string_view slot, const std::string& etag, std::string_view html);

}  // namespace quor::web
