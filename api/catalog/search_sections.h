// The search answer's sections beside the titles: the person the people resolver finds
// for the query, the genres of the home page's genre list that the query names, the
// catalogue's titles of a year the query names, and, when nothing at all matched, the
// titles of the profile's catalogue closest to the query. Every section follows the
// request's profile (its home page and playlists), never what other profiles left in the
// cache.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "api/catalog/avail.h"
#include "api/catalog/search_match.h"
#include "common/json.h"

namespace quor::api {

// Most catalogue ids looked at for a year or for suggestions.
inline constexpr std::size_t SS_YEAR_SCAN_MAX = 2000;

// [{"name","imdb","id","profile","knownForDepartment"}]: the person the resolver finds, or
// nobody; a query that is a number or a year is no name and asks nobody.
quor::json::Value ss_people(quor::json::Doc& doc, std::string_view query);

// [{"name","id"}] of the genres whose name the query matches, "id" being the genre's
// shelf id ("genre-<slug>") for its browse view.
quor::json::Value ss_genres(quor::json::Doc& doc, std::string_view query);

// The cards of the first `max` catalogue titles (playlist order, distinct) of `year`;
// `total` gets how many there are.
quor::json::Value ss_year_cards(quor::json::Doc& doc, int year, std::size_t max, const avail_sets* sets,
                                std::int64_t& total);

// The titles of the profile's catalogue (its playlists, distinct, at most `max`), in
// playlist order.
std::vector<SsCandidate> ss_catalogue_titles(std::size_t max);

// [{"imDbId","title","year"}] of the titles closest to the query (ss_closest over the
// profile's catalogue titles); `correction` gets the query as the closest title spells it (ss_correction).
quor::json::Value ss_suggestions(quor::json::Doc& doc, std::string_view query, std::string& correction);

}  // namespace quor::api
