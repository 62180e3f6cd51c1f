// The sort and filters of a browse list as they travel in the address ("sort", "type",
// "genre", "from", "to", "min"): read the same way by the web page and by the API, and
// written back in one canonical order so that links, forms and cache keys agree. A value
// that makes no sense is ignored; a year outside the catalogue's range is ignored and a
// rating outside 0..10 is clamped, so no address can fail a request.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

enum class BrowseSort { none, rating, year, title };
enum class BrowseType { any, movie, series };

inline constexpr int BROWSE_YEAR_MIN = 1870;
inline constexpr int BROWSE_YEAR_MAX = 2100;
inline constexpr std::size_t BROWSE_GENRE_MAX = 80;  // bytes

struct BrowseFilters {
  BrowseSort sort = BrowseSort::none;
  BrowseType type = BrowseType::any;
  std::string genre;   // "" for any genre
  int from = 0;        // first year, 0 for open
  int to = 0;          // last year, 0 for open
  int min_tenths = 0;  // least IMDb rating in tenths (75 is 7.5), 0 for none

  // Any filter that leaves titles out (the sort is none).
  bool narrowing() const { return type != BrowseType::any || !genre.empty() || from || to || min_tenths; }
  bool active() const { return sort != BrowseSort::none || narrowing(); }
  // "&sort=year&type=movie&genre=..&from=..&to=..&min=7.5": the set values only, encoded.
  std::string query() const;
  bool operator==(const BrowseFilters&) const = default;
};

using QueryLookup = std::function<std::optional<std::string>(std::string_view)>;

BrowseFilters browse_filters_read(const QueryLookup& get);

BrowseSort browse_sort_parse(std::string_view text);
BrowseType browse_type_parse(std::string_view text);
// A year from BROWSE_YEAR_MIN to BROWSE_YEAR_MAX (leading digits; trailing text ignored), else 0.
int browse_year_parse(std::string_view text);
// A rating from 0 to 10 in tenths, clamped; 0 for text that is no number.
int browse_min_parse(std::string_view text);
// Trimmed, controls dropped, cut at BROWSE_GENRE_MAX bytes on a character boundary.
std::string browse_genre_parse(std::string_view text);

const char* browse_sort_name(BrowseSort sort);  // "" for none
const char* browse_type_name(BrowseType type);  // "" for any
// "7" or "7.5".
std::string browse_min_text(int tenths);

}  // namespace quor
