/*
 * Builds quoted entity tags from a hash of the text and tests a tag against the comma-separated
 * list of an If-None-Match header, comparing what is left after any W/ prefix.
 */
#include "common/etag.h"

#include <cstdlib>

#include "common/http_text.h"
#include "common/text_ids.h"

using quor::trim_ows;

namespace {

std::string_view opaque(std::string_view tag) {
  tag = trim_ows(tag);
  if (tag.starts_with("W/")) tag.remove_prefix(2);
  return tag;
}

}  // namespace

std::string quor_etag(std::string_view prefix, std::string_view text) {
  return "\"" + std::string(prefix) + quor_hash_hex(text) + "\"";
}

bool quor_etag_matches(std::string_view header, std::string_view etag) {
  if (trim_ows(header) == "*") return !etag.empty();
  const std::string_view want = opaque(etag);
  // Anything shorter than a pair of quotes is no tag; without this, an empty list element would
  // match an empty tag.
  if (want.size() < 2) return false;
  while (!header.empty()) {
    const auto comma = header.find(',');
    if (opaque(header.substr(0, comma)) == want) return true;
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  return false;
}

bool quor_request_etag_matches(std::string_view etag) {
  const char* tags = std::getenv("HTTP_IF_NONE_MATCH");
  return tags && quor_etag_matches(tags, etag);
}
