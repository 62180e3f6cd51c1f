/*
 * Checks the filters and sorts of a refined browse list on five hand-written cards, and the
 * parsing of the suggestion limit. The card tests run a table of cases and compare the resulting
 * ids as one comma-joined text, so a wrong order fails as well as a wrong choice.
 */
#include "api/catalog/playlists_refine.h"

#include <gtest/gtest.h>

#include "api/catalog/search_suggest.h"

using namespace quor::api;
namespace json = quor::json;
using quor::BrowseFilters;
using quor::BrowseSort;
using quor::BrowseType;

namespace {

// Cards as the API builds them; "year" comes as a number, a text or not at all.
constexpr std::string_view kCards = R"([
  {"imDbId":"tt1","title":"alpha","year":1994,"rating":8.2,"tv":0,"genres":["Drama","Crime"]},
  {"imDbId":"tt2","title":"Beta","year":"2011-2014","rating":7.5,"tv":1,"genres":["drama"]},
  {"imDbId":"tt3","title":"gamma","year":0,"rating":0,"tv":0,"genres":[]},
  {"imDbId":"tt4","title":"Delta","year":1994,"rating":8.2,"tv":0,"genres":"Comedy"},
  {"imDbId":"tt5","title":"beta","year":2020,"rating":7.45,"tv":1}])";

// Every card needs an "imDbId" text, since the result of get_str is dereferenced unchecked.
std::string matching(const json::Value& cards, const BrowseFilters& f) {
  std::string ids;
  for (const json::Value& c : cards.GetArray())
    if (pl_card_matches(c, f)) ids += std::string(ids.empty() ? "" : ",") + std::string(*json::get_str(c, "imDbId"));
  return ids;
}

// "" and 0 leave a filter out, and `min` is in tenths, so 75 asks for 7.5. The sort keeps its
// default.
BrowseFilters with(BrowseType type, std::string genre, int from, int to, int min) {
  BrowseFilters f;
  f.type = type;
  f.genre = std::move(genre);
  f.from = from;
  f.to = to;
  f.min_tenths = min;
  return f;
}

}  // namespace

TEST(BrowseRefine, FiltersCombine) {
  const auto doc = json::Doc::parse(kCards);
  ASSERT_TRUE(doc);
  // In the case with every filter set, tt2 passes as a series with genre "drama", year 2011 and
  // rating 75 in tenths; tt5 fails because it has no genres.
  const struct {
    BrowseFilters f;
    const char* ids;
  } cases[] = {
      {{}, "tt1,tt2,tt3,tt4,tt5"},
      {with(BrowseType::movie, "", 0, 0, 0), "tt1,tt3,tt4"},
      {with(BrowseType::series, "", 0, 0, 0), "tt2,tt5"},
      {with(BrowseType::any, "DRAMA", 0, 0, 0), "tt1,tt2"},
      {with(BrowseType::any, "Comedy", 0, 0, 0), ""},  // genres that are no list count as none
      {with(BrowseType::any, "", 1994, 1994, 0), "tt1,tt4"},
      {with(BrowseType::any, "", 2000, 0, 0), "tt2,tt5"},        // a year given as text counts by its number
      {with(BrowseType::any, "", 0, 2000, 0), "tt1,tt4"},        // an unknown year is no year before 2000
      {with(BrowseType::any, "", 0, 0, 75), "tt1,tt2,tt4,tt5"},  // 7.45 rounds to the 7.5 asked for
      {with(BrowseType::any, "", 0, 0, 76), "tt1,tt4"},
      {with(BrowseType::series, "drama", 2000, 2015, 70), "tt2"},
      {with(BrowseType::movie, "drama", 0, 0, 90), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(matching(doc->root(), c.f), c.ids) << c.f.query();
}

TEST(BrowseRefine, SortsAreStable) {
  const auto doc = json::Doc::parse(kCards);
  ASSERT_TRUE(doc);
  // The ties show stability: tt1 and tt4 share rating 8.2 and year 1994, and the titles "Beta" and
  // "beta" of tt2 and tt5 differ only in case. Each pair must keep its list order.
  const struct {
    BrowseSort sort;
    const char* ids;
  } cases[] = {
      {BrowseSort::none, "tt1,tt2,tt3,tt4,tt5"},
      {BrowseSort::rating, "tt1,tt4,tt2,tt5,tt3"},
      {BrowseSort::year, "tt5,tt2,tt1,tt4,tt3"},
      {BrowseSort::title, "tt1,tt2,tt5,tt4,tt3"},
  };
  for (const auto& c : cases) {
    // Filled anew for each case, so every sort starts from the list order and not from the
    // previous result. The pointers refer into `doc`.
    std::vector<const json::Value*> cards;
    for (const json::Value& v : doc->root().GetArray()) cards.push_back(&v);
    pl_sort_cards(cards, c.sort);
    std::string ids;
    for (const json::Value* v : cards)
      ids += std::string(ids.empty() ? "" : ",") + std::string(*json::get_str(*v, "imDbId"));
    EXPECT_EQ(ids, c.ids) << quor::browse_sort_name(c.sort);
  }
}

TEST(SearchSuggestLimit, ClampsNumbersAndIgnoresTheRest) {
  // "0" is raised to 1 and "9" lowered to 8, while "-3" counts as no limit. "99999999999" does not
  // fit a 32-bit int and must still give 8; "6x" counts by its leading number.
  const struct {
    const char* text;
    std::optional<int> limit;
  } cases[] = {
      {"", std::nullopt}, {"x", std::nullopt}, {"-3", std::nullopt}, {"0", 1}, {"1", 1}, {"5", 5}, {"8", 8}, {"9", 8},
      {"99999999999", 8}, {"6x", 6},
  };
  for (const auto& c : cases) EXPECT_EQ(ss_suggest_limit(c.text), c.limit) << c.text;
}
