/*
 * Reads the browse filters from query text and writes them back. Each value has its own parser,
 * which turns text it cannot use into the neutral value (none, any, 0 or ""). browse_filters_read
 * runs these parsers on what the lookup returns, and BrowseFilters::query leaves neutral values
 * out, so ignored input does not reappear in a link.
 */
#include "common/browse_filters.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/text_codec.h"

namespace quor {

namespace {

// Strips spaces and control bytes. The casts matter where char is signed: bytes of UTF-8
// characters would be negative there and be stripped too.
std::string_view trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

// Folds A-Z only, whatever the locale.
bool same_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

BrowseSort browse_sort_parse(std::string_view text) {
  text = trim(text);
  if (same_ascii(text, "rating")) return BrowseSort::rating;
  if (same_ascii(text, "year")) return BrowseSort::year;
  if (same_ascii(text, "title")) return BrowseSort::title;
  return BrowseSort::none;
}

BrowseType browse_type_parse(std::string_view text) {
  text = trim(text);
  if (same_ascii(text, "movie") || same_ascii(text, "movies")) return BrowseType::movie;
  if (same_ascii(text, "series") || same_ascii(text, "tv")) return BrowseType::series;
  return BrowseType::any;
}

int browse_year_parse(std::string_view text) {
  text = trim(text);
  // Counting past four digits tells a longer number from a year: "19999" has five and gives 0
  // instead of being read as 1999.
  std::size_t digits = 0;
  while (digits < text.size() && digits < 6 && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 4) return 0;
  int year = 0;
  std::from_chars(text.data(), text.data() + digits, year);
  return year >= BROWSE_YEAR_MIN && year <= BROWSE_YEAR_MAX ? year : 0;
}

int browse_min_parse(std::string_view text) {
  // strtod needs a terminated string, which a view does not promise; the cut bounds the copy.
  const std::string s(trim(text).substr(0, 32));
  if (s.empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // NaN would pass both range checks below and reach lround.
  if (end == s.c_str() || std::isnan(v)) return 0;
  if (v <= 0) return 0;
  // Tested before scaling, so the infinity read from "1e999" also ends at 100.
  if (v >= 10) return 100;
  // "7.45" becomes 74.5 and rounds to 75; "0.04" rounds to 0, which means no filter.
  return static_cast<int>(std::lround(v * 10));
}

std::string browse_genre_parse(std::string_view text) {
  std::string out;
  for (const char c : trim(text)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    out += c;
  }
  if (out.size() > BROWSE_GENRE_MAX) {
    // out[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte the cut
    // moves back, so a character across the limit goes whole: after 79 letters, a 2-byte character
    // moves it from 80 to 79.
    std::size_t cut = BROWSE_GENRE_MAX;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  return out;
}

const char* browse_sort_name(BrowseSort sort) {
  switch (sort) {
    case BrowseSort::rating: return "rating";
    case BrowseSort::year: return "year";
    case BrowseSort::title: return "title";
    case BrowseSort::none: break;
  }
  return "";
}

const char* browse_type_name(BrowseType type) {
  switch (type) {
    case BrowseType::movie: return "movie";
    case BrowseType::series: return "series";
    case BrowseType::any: break;
  }
  return "";
}

std::string browse_min_text(int tenths) {
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10) text += "." + std::to_string(tenths % 10);
  return text;
}

BrowseFilters browse_filters_read(const QueryLookup& get) {
  BrowseFilters f;
  // A missing parameter reads as "", which each parser maps to its neutral value.
  const auto value = [&](std::string_view name) { return get(name).value_or(""); };
  f.sort = browse_sort_parse(value("sort"));
  f.type = browse_type_parse(value("type"));
  f.genre = browse_genre_parse(value("genre"));
  f.from = browse_year_parse(value("from"));
  f.to = browse_year_parse(value("to"));
  // Only two set years are swapped, since 0 means open: from 2010 to 1990 becomes 1990 to 2010.
  if (f.from && f.to && f.from > f.to) std::swap(f.from, f.to);
  f.min_tenths = browse_min_parse(value("min"));
  return f;
}

std::string BrowseFilters::query() const {
  std::string q;
  if (sort != BrowseSort::none) q += std::string("&sort=") + browse_sort_name(sort);
  if (type != BrowseType::any) q += std::string("&type=") + browse_type_name(type);
  // Unencoded, the "&" in "R&B Music" would start a new parameter.
  if (!genre.empty()) q += "&genre=" + percent_encode(genre);
  if (from) q += "&from=" + std::to_string(from);
  if (to) q += "&to=" + std::to_string(to);
  if (min_tenths) q += "&min=" + browse_min_text(min_tenths);
  return q;
}

}  // namespace quor
