// Search: a free-text query cleaned (white space collapsed, at most 120 characters, never
// cut inside a character), matched by the upstream catalogue ("/api/IMDbMultiple") to a
// list of title ids that is kept per query as "q-<hash>.json" (QUOR_SEARCH_TTL; at most
// QUOR_SEARCH_CACHE_MAX such files), and turned page by page into cards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/catalog/avail.h"
#include "common/json.h"

namespace quor::api {

inline constexpr std::size_t SS_QUERY_CHARS = 120;
inline constexpr std::size_t SS_ENCODED_MAX = 1023;
inline constexpr int SEARCH_TTL_DEFAULT = 900;
inline constexpr int SEARCH_MAX_IDS_DEFAULT = 300;
inline constexpr int SEARCH_CACHE_MAX_DEFAULT = 500;
inline constexpr int SEARCH_PAGE_SIZE_DEFAULT = 60;

inline constexpr std::string_view SS_TOO_LONG = "query too long";

struct SearchResult {
  std::vector<std::string> ids;  // distinct title ids in upstream order
  bool from_cache = false;
  bool failed = false;  // `message` says why
  bool empty = false;   // the search worked and found nothing
  std::string message;

  std::uint64_t count() const { return ids.size(); }
};

// The cleaned query for a buffer of `size` bytes (a terminating byte counted, as callers'
// buffers do): "" for size 0.
std::string ss_clean(std::string_view text, std::size_t size = 512);

// A page number from a query value, 1 to 1000000000.
int ss_page(std::string_view text);

// An empty query gives an empty record (neither failed nor empty) without a request.
SearchResult ss_find(std::string_view query);

// The cards of page `page` of the result, not attached to anything in `doc`.
quor::json::Value ss_cards(quor::json::Doc& doc, const SearchResult& result, int page, const avail_sets* sets);

// QUOR_SEARCH_PAGE_SIZE; 0 or less gives 60.
int ss_page_size();

// Adds the title ids of a JSON array text to the result (distinct, at most `max` in all);
// false when the text is not a JSON array.
bool ss_parse_ids(std::string_view text, SearchResult& result, std::size_t max);

// "<cache dir>/q-<hash of the query>.json".
std::string ss_cache_path(std::string_view query);

}  // namespace quor::api
