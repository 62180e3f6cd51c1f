/*
 * Checks the filter parsers one by one, then the whole way from query parameters to BrowseFilters
 * and back to text. A map stands in for the request's parameters through lookup, and tables of
 * cases hold the expected results.
 */
#include "common/browse_filters.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using quor::BrowseFilters;
using quor::BrowseSort;
using quor::BrowseType;

// The map is captured by copy, so the returned function stays valid after the argument is gone.
quor::QueryLookup lookup(std::map<std::string, std::string> q) {
  return [q](std::string_view name) -> std::optional<std::string> {
    const auto it = q.find(std::string(name));
    return it == q.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
}

TEST(BrowseFilters, SingleValues) {
  struct Case {
    const char* text;
    BrowseSort sort;
    BrowseType type;
    int year;
    int min;
  };
  // Each text goes through all four parsers, so a row also states what the other three make of it.
  // "1999" is a year, but as a rating it is clamped to 100 tenths; "1999abc" gives the same, as
  // both number parsers stop at the letters.
  const Case cases[] = {
      {"", BrowseSort::none, BrowseType::any, 0, 0},          {"Year", BrowseSort::year, BrowseType::any, 0, 0},
      {" title ", BrowseSort::title, BrowseType::any, 0, 0},  {"rating", BrowseSort::rating, BrowseType::any, 0, 0},
      {"movies", BrowseSort::none, BrowseType::movie, 0, 0},  {"SERIES", BrowseSort::none, BrowseType::series, 0, 0},
      {"1999", BrowseSort::none, BrowseType::any, 1999, 100}, {"1999abc", BrowseSort::none, BrowseType::any, 1999, 100},
      {"1869", BrowseSort::none, BrowseType::any, 0, 100},    {"2101", BrowseSort::none, BrowseType::any, 0, 100},
      {"19999", BrowseSort::none, BrowseType::any, 0, 100},   {"-2000", BrowseSort::none, BrowseType::any, 0, 0},
      {"7.5", BrowseSort::none, BrowseType::any, 0, 75},      {"7.45", BrowseSort::none, BrowseType::any, 0, 75},
      {"0", BrowseSort::none, BrowseType::any, 0, 0},         {"-3", BrowseSort::none, BrowseType::any, 0, 0},
      {"11", BrowseSort::none, BrowseType::any, 0, 100},      {"1e999", BrowseSort::none, BrowseType::any, 0, 100},
      {"nan", BrowseSort::none, BrowseType::any, 0, 0},       {"abc", BrowseSort::none, BrowseType::any, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quor::browse_sort_parse(c.text), c.sort) << c.text;
    EXPECT_EQ(quor::browse_type_parse(c.text), c.type) << c.text;
    EXPECT_EQ(quor::browse_year_parse(c.text), c.year) << c.text;
    EXPECT_EQ(quor::browse_min_parse(c.text), c.min) << c.text;
  }
}

TEST(BrowseFilters, GenresAreTrimmedAndCutOnACharacter) {
  EXPECT_EQ(quor::browse_genre_parse("  Sci-Fi\t"), "Sci-Fi");
  // The escape ends before 'm', which is no hex digit, so the control byte is 0x01 alone.
  EXPECT_EQ(quor::browse_genre_parse("Dra\x01ma"), "Drama");
  // 79 letters and 2 bytes make 81, one over the limit. Cutting at 80 would split the character,
  // so 79 bytes remain.
  std::string long_text(79, 'a');
  long_text += "\xC3\xA9";  // a 2-byte character across the limit
  EXPECT_EQ(quor::browse_genre_parse(long_text), std::string(79, 'a'));
}

TEST(BrowseFilters, ReadAndWrittenBackInOneOrder) {
  struct Case {
    std::map<std::string, std::string> query;
    std::string written;
    bool narrowing;
  };
  // The rows cover a sort alone, which does not narrow, years given in reverse, and a query in
  // which every value is ignored: "0" lies below the first year, "year" has no digits and the
  // blank genre trims to nothing.
  const Case cases[] = {
      {{}, "", false},
      {{{"sort", "year"}}, "&sort=year", false},
      {{{"min", "8"}, {"genre", "R&B Music"}, {"type", "movie"}}, "&type=movie&genre=R%26B%20Music&min=8", true},
      {{{"from", "2010"}, {"to", "1990"}}, "&from=1990&to=2010", true},
      {{{"from", "0"}, {"to", "year"}, {"sort", "best"}, {"type", "x"}, {"min", "0"}, {"genre", " "}}, "", false},
      {{{"sort", "title"}, {"to", "1975"}, {"min", "6.5"}}, "&sort=title&to=1975&min=6.5", true},
  };
  for (const Case& c : cases) {
    const BrowseFilters f = quor::browse_filters_read(lookup(c.query));
    EXPECT_EQ(f.query(), c.written);
    EXPECT_EQ(f.narrowing(), c.narrowing) << c.written;
    // active() and query() look at the same values, so a filter is active exactly when something
    // is written.
    EXPECT_EQ(f.active(), !c.written.empty()) << c.written;
  }
}

}  // namespace
