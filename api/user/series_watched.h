// Series watched to the end: a series counts as watched once every episode of its regular
// seasons (numbered 1 and up; specials aside) has a watched place. The episode lists come
// from the catalogue's title records, one cached fetch for every series asked about.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

#include "common/json.h"

namespace quor::api {

// Bytes of ids asked for in one details request. The list goes in the address, which the
// upstream client cuts at 4,095 bytes; this leaves room for any catalogue base address, and
// longer lists are asked for in several requests.
inline constexpr std::size_t US_IDS_BYTES_MAX = 2000;

// (season, episode) pairs.
using UsEpisodes = std::set<std::pair<int, int>>;

// The episodes of a title record's regular seasons; empty for a movie or a series that
// lists none.
UsEpisodes us_regular_episodes(const quor::json::Value& record);

// Every regular episode of `record` is in `watched` (and it has at least one).
bool us_series_watched(const quor::json::Value& record, const UsEpisodes& watched);

// The ids of `series` (id -> its watched episodes) watched to the end; a series whose
// record cannot be fetched is not. The records come in requests of at most
// US_IDS_BYTES_MAX bytes of ids each.
std::set<std::string> us_watched_series(const std::map<std::string, UsEpisodes>& series);

}  // namespace quor::api
