// Title ratings and OMDb facts. A title's three scores (IMDb, Rotten Tomatoes, Metacritic)
// can come from a ratings object keyed by source name, from the title record's own IMDb
// score, and from the OMDb record the record carries as JSON text in "extension1". This
// module parses that embedded record, reads single values from it, and resolves each score
// in a fixed order of precedence. Scores are fractions; -1 means no source gives one.
#pragma once

#include <optional>
#include <string_view>

#include "common/json.h"

namespace quor::api {

inline constexpr std::string_view SOURCE_IMDB = "Internet Movie Database";
inline constexpr std::string_view SOURCE_ROTTEN = "Rotten Tomatoes";
inline constexpr std::string_view SOURCE_METACRITIC = "Metacritic";

// The OMDb record of a title record ("extension1"/"Extension1"): taken only when it is a
// string beginning with "{" that parses as strict JSON with an object root.
std::optional<json::Doc> det_omdb(const json::Value& record);
// The same for the text alone.
std::optional<json::Doc> det_omdb(std::string_view text);

// One OMDb value: a string other than "", "N/A" and "n/a" is present with its text; an
// array is present as ""; anything else, a missing member or no record is absent.
std::optional<std::string_view> omdb_str(const json::Value* omdb, std::string_view name);

// The score of `source` in the "ratings"/"Ratings" object of `basics` (when `basics` is an
// object): a number, or a string's leading decimal number; 0 or less gives -1, above 1
// gives 1. Anything else gives -1.
double rating_of(const json::Value* basics, std::string_view source);

// The score of `source` from the OMDb "Ratings" array: the first entry of that source
// whose value reads as "N%" (N / 100) or "N/M" with M > 0 (N / M, at most 1); -1 without.
double rating_from_omdb(const json::Value* omdb, std::string_view source);

struct TitleRatings {
  double imdb = -1;
  double rt = -1;
  double metacritic = -1;
};

// The three scores of a title record: the ratings object of `basics` first, then the OMDb
// "Ratings", then the record's IMDb score or OMDb "imdbRating" (on a scale of 10) and
// OMDb "Metascore" (on a scale of 100).
TitleRatings det_ratings(const json::Value& record, const json::Value* basics, const json::Value* omdb);

// {"imdb":…, "rt":…, "metacritic":…}, each a JSON real.
json::Value det_ratings_json(json::Doc& doc, const TitleRatings& ratings);
// The OMDb facts "rated", "released", "actors", "awards", "boxOffice" and "country", each
// present only when its OMDb value is; {} without a record.
json::Value det_spec(json::Doc& doc, const json::Value* omdb);

}  // namespace quor::api
