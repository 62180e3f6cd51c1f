// Entity tags for conditional requests, shared by the API and the web routes: building a
// quoted tag and matching it against an If-None-Match header.
#pragma once

#include <string>
#include <string_view>

// "\"<prefix><16 hex digits of the hash of text>\"".
std::string quor_etag(std::string_view prefix, std::string_view text);

// Whether If-None-Match `header` names `etag` (weak comparison, as the header asks: W/
// prefixes are ignored on both sides) or is "*". An empty header matches nothing.
bool quor_etag_matches(std::string_view header, std::string_view etag);

// Whether this request's If-None-Match (HTTP_IF_NONE_MATCH) names `etag`: the conditional
// check of every route that answers 304.
bool quor_request_etag_matches(std::string_view etag);
