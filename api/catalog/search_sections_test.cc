/*
 * Tests the sections that stand beside the cards of a search answer: people, genres, the titles of
 * a year and suggestions. SetUp gives the fake upstream its default replies, and a test may
 * replace one with `up.on` before it calls ss_answer and reads members of the JSON root. Two tests
 * call the section builders directly.
 */
#include "api/catalog/search_sections.h"

#include <gtest/gtest.h>

#include "api/catalog/search_answer.h"
#include "api/core/cache.h"
#include "tests/support/catalog_fixture.h"

using namespace quor::api;
namespace json = quor::json;
using quor::test::CatalogTest;
using quor::test::Setting;

namespace {

// A home page with two genres and one movie playlist; the fake basics give tt1000039 and
// tt1000094 the year 1999 and tt1000040 the year 2000.
constexpr std::string_view kHomePage = R"({"List":[],"ExtentList":[
  {"Id":"Genre_Drama","Value":"tt1000039,tt1000040"},
  {"Id":"Genre_Science Fiction","Value":"tt1000094"},
  {"Id":"CachePlaylist_Movies","Value":"[{\"Key\":\"Featured\",\"Value\":\"tt1000039,tt1000040,tt1000094\"}]"}]})";

std::vector<std::string> strings(const json::Value& array, std::string_view key) {
  std::vector<std::string> out;
  for (const json::Value& v : array.GetArray()) out.emplace_back(json::get_str(v, key).value_or("<none>"));
  return out;
}

}  // namespace

class SearchSections : public CatalogTest {
 protected:
  void SetUp() override {
    CatalogTest::SetUp();
    quor::test::serve_fake_basics(up);
    up.on("/api/AAA/GetHomePage", {.body = std::string(kHomePage)});
    // ss_find takes a 400 as nothing found, not as a failure, so ss_answer still gives status 200
    // and the sections alone decide whether anything was found.
    up.on("/api/IMDbMultiple", {.status = 400});
    up.on("/people/search", {.status = 404});
    up.on("/api/AAA/GetPeoplePopular", {.body = "[]"});
  }
  const json::Value& member(const SearchAnswer& a, const char* key) { return *json::get(a.doc.root(), key); }

  // `up` is inherited and so is constructed before this member needs its address. The added
  // "/people" makes the service's requests arrive at "/people/search" on the same fake server.
  Setting search{"QUOR_SEARCH_SERVICE_URL", up.url() + "/people"};
};

TEST_F(SearchSections, APersonFoundByTheResolverLinksByImdbId) {
  // Replaces the 404 of SetUp. The id found here leads to the detail reply below, whose `imDbId`
  // and `profileUrl` become `imdb` and `profile`.
  up.on("/people/search", {.body = R"({"nconst":"nm0000151"})"});
  up.on("/api/AAA/GetPeopleDetail", {.body = R"({"name":"Wren Vellford","imDbId":"nm0000151","id":151,
      "profileUrl":"https://img.example/w.jpg","knownForDepartment":"Acting"})"});
  const SearchAnswer a = ss_answer("Wren Vellford", 1);
  ASSERT_EQ(a.status, 200);
  const auto text = json::write(member(a, "people"));
  EXPECT_EQ(*text, R"([{"name":"Wren Vellford","imdb":"nm0000151","id":151,"profile":"https:\/\/img.example\/w.jpg",)"
                   R"("knownForDepartment":"Acting"}])");
  EXPECT_TRUE(member(a, "suggestions").Empty());  // something was found
}

TEST_F(SearchSections, NumbersAndYearsAskNoPeopleService) {
  for (const char* query : {"1966", "138"}) {
    json::Doc doc;
    EXPECT_TRUE(ss_people(doc, query).Empty()) << query;
  }
  // The 404 of SetUp could also leave the people empty, so only these counts prove that nobody was
  // asked.
  EXPECT_EQ(up.count("/people/search"), 0u);
  EXPECT_EQ(up.count("/api/AAA/GetPeopleDetail"), 0u);
}

TEST_F(SearchSections, GenresOfTheHomePageWhoseNameTheQueryBegins) {
  // The match ignores case, and the id is the name in lower case with a hyphen for the space.
  const SearchAnswer a = ss_answer("science", 1);
  EXPECT_EQ(json::write(member(a, "genres")), R"([{"name":"Science Fiction","id":"genre-science-fiction"}])");
  const SearchAnswer drama = ss_answer("DRAMA", 1);
  EXPECT_EQ(strings(member(drama, "genres"), "name"), (std::vector<std::string>{"Drama"}));
  EXPECT_TRUE(member(drama, "year").IsNull());
  EXPECT_EQ(member(drama, "yearTotal").GetInt(), 0);
}

TEST_F(SearchSections, AYearGivesTheCatalogueTitlesOfThatYear) {
  const SearchAnswer a = ss_answer("1999", 1);
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(member(a, "year").GetInt(), 1999);
  // tt1000039 and tt1000094 are from 1999. They count in `yearTotal` and not in `total`, yet they
  // are enough to keep the suggestions empty.
  EXPECT_EQ(member(a, "yearTotal").GetInt(), 2);
  EXPECT_EQ(strings(member(a, "yearCards"), "imDbId"), (std::vector<std::string>{"tt1000039", "tt1000094"}));
  EXPECT_EQ(member(a, "total").GetInt(), 0);
  EXPECT_TRUE(member(a, "suggestions").Empty());

  json::Doc doc;
  std::int64_t total = 0;
  // `total` is an output that each call sets anew: 1 here for tt1000040, 2 in the next call.
  EXPECT_EQ(ss_year_cards(doc, 2000, 5, nullptr, total).Size(), 1u);
  EXPECT_EQ(total, 1);
  EXPECT_EQ(ss_year_cards(doc, 1999, 1, nullptr, total).Size(), 1u);  // at most `max` cards, all counted
  EXPECT_EQ(total, 2);
}

// "Did you mean" offers titles of the profile's own catalogue (its playlists), never the
// titles another profile's pages left in the cache.
TEST_F(SearchSections, NothingFoundSuggestsTheClosestTitlesOfTheCatalogue) {
  // The reply mixes two spellings of the member names, a year given as text and an element that is
  // no object; the answer must still come out uniform.
  up.on(
      "/api/AAA/GetMovieBasics",
      {.body =
           R"([{"imDbId":"tt1000039","title":"An Embassy in Ashcombe","year":1966},)"
           R"({"IMDbId":"tt1000040","Title":"Embassy Row","Year":"1950"},{"imDbId":"tt1000094","title":"Harbour"},5])"});
  // Kept basics of titles outside this catalogue (as another profile's pages leave them).
  quor_cache_write(quor_cache_path("basics", "elsewhere"), R"([{"imDbId":"tt0000010","title":"Embassy"}])");
  // "embasy" is one letter short of "embassy". Harbour is too far from it, and tt0000010, although
  // its whole title is that word, stays out because no playlist holds it.
  const SearchAnswer a = ss_answer("embasy", 1);
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(json::write(member(a, "suggestions")),
            R"([{"imDbId":"tt1000040","title":"Embassy Row","year":1950},)"
            R"({"imDbId":"tt1000039","title":"An Embassy in Ashcombe","year":1966}])");
  EXPECT_EQ(json::get_str(a.doc.root(), "correction"), "embassy");
  // The members that were there before come first, in their order.
  std::vector<std::string> keys;
  for (const auto& m : a.doc.root().GetObject()) keys.emplace_back(m.name.GetString(), m.name.GetStringLength());
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "query", "page", "pages", "pageSize", "total", "pageFrom", "pageTo",
                                            "empty", "cached", "cards", "people", "genres", "year", "yearTotal",
                                            "yearCards", "suggestions", "correction"}));
}
