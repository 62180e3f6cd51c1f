/*
 * Checks the matching rules on fixed strings, without cache, network or profile. Most tests walk a
 * table of inputs and expected results and print the input on a mismatch, so a new case is usually
 * one more row. The suggestion tests use small title lists whose distances and order can be worked
 * out by hand.
 */
#include "api/catalog/search_match.h"

#include <gtest/gtest.h>

using namespace quor::api;

// The rows sit on both sides of each limit, 1869 and 1870, 2100 and 2101, and add wrong lengths, a
// trailing letter, a leading space and a sign, since the whole query has to be four digits.
TEST(SearchYear, OnlyFourDigitsWithinTheYearsOfFilm) {
  const struct {
    const char* query;
    std::optional<int> year;
  } cases[] = {
      {"1966", 1966},          {"1870", 1870},         {"2100", 2100},          {"1869", std::nullopt},
      {"2101", std::nullopt},  {"966", std::nullopt},  {"19660", std::nullopt}, {"1966s", std::nullopt},
      {" 1966", std::nullopt}, {"-966", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ss_year(c.query), c.year) << c.query;
}

TEST(SearchWords, FoldAsciiCaseAndKeepAccentedLettersInTheirWord) {
  EXPECT_EQ(ss_words("An EMBASSY, in Ashcombe!"), (std::vector<std::string>{"an", "embassy", "in", "ashcombe"}));
  // The two escaped bytes are one accented letter in UTF-8 and must not split the word. The escape
  // ends only because "l" is no hex digit; a letter from a to f there would be read as part of it.
  // The double hyphen yields no empty word.
  EXPECT_EQ(ss_words("Am\xC3\xA9lie--2"), (std::vector<std::string>{"am\xC3\xA9lie", "2"}));
  EXPECT_TRUE(ss_words(" -- ").empty());
}

// "sci fi" matches because the hyphen splits the genre into two words. "rama" fails because it
// stands inside a word, not at its start, and "drama crime" because its second word finds no
// partner.
TEST(SearchGenres, EveryQueryWordBeginsAWordOfTheName) {
  const struct {
    const char* query;
    const char* genre;
    bool match;
  } cases[] = {
      {"Drama", "Drama", true},        {"drama", "DRAMA", true},
      {"dram", "Drama", true},         {"sci fi", "Sci-Fi", true},
      {"fi", "Sci-Fi", true},          {"rama", "Drama", false},
      {"drama crime", "Drama", false}, {"", "Drama", false},
      {"--", "Drama", false},          {"comedy", "Romantic Comedy", true},
  };
  for (const auto& c : cases) EXPECT_EQ(ss_genre_match(c.query, c.genre), c.match) << c.query << " / " << c.genre;
}

// "kitten" becomes "sitting" by two substitutions and one insertion, so 3 is exact under cap 3;
// under cap 2 the same number only means "more than 2". Swapped letters, as in "ab" and "ba", cost
// two edits.
TEST(SearchEditDistance, CountsInsertionsDeletionsAndSubstitutionsUpToTheCap) {
  const struct {
    const char* a;
    const char* b;
    std::size_t cap, distance;
  } cases[] = {
      {"embasy", "embassy", 3, 1}, {"embassy", "embassy", 3, 0},
      {"kitten", "sitting", 3, 3}, {"kitten", "sitting", 2, 3},  // beyond the cap: cap + 1
      {"", "abc", 5, 3},           {"abc", "", 5, 3},
      {"ab", "ba", 3, 2},          {"short", "a much longer text", 3, 4},  // the lengths alone exceed the cap
  };
  for (const auto& c : cases) EXPECT_EQ(ss_edit_distance(c.a, c.b, c.cap), c.distance) << c.a << " / " << c.b;
}

// The cap is 3 throughout, so an expected 4 stands for no match within reach, which is also what a
// query without words gets.
TEST(SearchCloseness, MatchesTheWholeNameOrAsManyWordsAsTheQueryHas) {
  const struct {
    const char* query;
    const char* name;
    std::size_t distance;
  } cases[] = {
      {"embasy", "An Embassy in Ashcombe", 1},                 // one word of the name
      {"EMBASY IN", "An Embassy in Ashcombe", 1},              // two consecutive words, case aside
      {"an embasy in ashcombe", "An Embassy in Ashcombe", 1},  // the whole name
      {"ashcombe embassy", "An Embassy in Ashcombe", 4},       // words out of order are not a run: beyond cap 3
      {"", "An Embassy", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(ss_closeness(c.query, c.name, 3), c.distance) << c.query;
}

// "embasy" has six bytes, so its limit is 2. The list holds a repeated id, an entry without an id
// and titles just inside and outside that limit, so that filtering, removal of duplicates and
// ordering all show in one result.
TEST(SearchSuggest, OffersAFewClosestTitlesWithinTheLimitOfTheQueryLength) {
  EXPECT_EQ(ss_suggest_limit(3), std::nullopt);
  EXPECT_EQ(ss_suggest_limit(4), 1u);
  EXPECT_EQ(ss_suggest_limit(8), 2u);
  EXPECT_EQ(ss_suggest_limit(9), 3u);

  const std::vector<SsCandidate> titles = {
      {"tt01", "The Embers", 1990}, {"tt02", "An Embassy in Ashcombe", 1966},
      {"tt03", "Embassy", 2001},    {"tt02", "An Embassy in Ashcombe", 1966},  // the same title from another cache file
      {"tt04", "Emboss", 1980},     {"tt05", "Harbour Lights", 1970},
      {"", "Embassy", 0},           {"tt06", "Embassy Row", 1950},
  };
  std::vector<std::string> ids;
  for (const SsCandidate& c : ss_closest("embasy", titles, 3)) ids.push_back(c.id);
  // Distance 1, the shorter title first; "Emboss" is 2 away, "The Embers" 3.
  EXPECT_EQ(ids, (std::vector<std::string>{"tt03", "tt06", "tt02"}));
  // With room for five, "Emboss" joins as the fourth, its distance of 2 being exactly the limit.
  // The repeated tt02 and the entry without an id add nothing.
  EXPECT_EQ(ss_closest("embasy", titles, 5).size(), 4u);
  EXPECT_TRUE(ss_closest("emb", titles, 3).empty());     // too short to guess from
  EXPECT_TRUE(ss_closest("zzqqxx", titles, 3).empty());  // nothing close
}

// The correction has as many words as the query when a run of the title matched, so "Embasy In"
// gives "embassy in" and not the full title. It comes back in lower case, because it is made of
// folded words.
TEST(SearchSuggest, TheCorrectionIsTheClosestTitlesWordsForTheQuery) {
  const std::vector<SsCandidate> embassy = {{"tt02", "An Embassy in Ashcombe", 1966}};
  EXPECT_EQ(ss_correction("embasy", embassy), "embassy");
  EXPECT_EQ(ss_correction("Embasy In", embassy), "embassy in");
  EXPECT_EQ(ss_correction("EMBASSY", embassy), "");  // the query itself, spelt another way
  EXPECT_EQ(ss_correction("embasy", {}), "");
  // A name out of reach must leave the text empty, not hold the least bad run.
  EXPECT_EQ(ss_close_text("zzqqxx", "An Embassy", 2).text, "");
}
