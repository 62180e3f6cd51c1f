/*
 * Feeds hand-built home page text through the playlist model and checks the grouping, default
 * choice, paging, sort order and final answer that come out of it. The free helpers write the page
 * text, with each entry's playlists held as a JSON string inside the outer JSON, and turn it into
 * a model. The two fixture classes go further: they register replies on the fixture's test service
 * `up`, call the catalog functions, then look at the requests `up` recorded and at the cache
 * files. A reply has to be registered before the call that needs it.
 */
#include "api/catalog/playlists.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "api/catalog/homepage.h"
#include "api/catalog/page_window.h"
#include "api/catalog/playlists_answer.h"
#include "api/catalog/playlists_sort.h"
#include "api/core/cache.h"
#include "tests/support/catalog_fixture.h"

using namespace quor::api;
namespace json = quor::json;
using quor::test::CatalogTest;
using quor::test::Setting;

namespace {

// A home page whose "ExtentList" holds the playlists of `entries` (identifier, JSON text).
std::string page_with(const std::vector<std::pair<std::string, std::string>>& entries) {
  json::Doc doc;
  json::Value& root = doc.set_object();
  // The list and its entries use the document's own allocator because PushBack and AddMember move
  // values in instead of copying them. After the AddMember below, `list` is null and must not be
  // read again.
  json::Value list(rapidjson::kArrayType);
  for (const auto& [id, value] : entries) {
    json::Value e(rapidjson::kObjectType);
    json::add(e, "Id", id, doc.alloc());
    json::add(e, "Value", value, doc.alloc());
    list.PushBack(e, doc.alloc());
  }
  root.AddMember("ExtentList", list, doc.alloc());
  return *json::write(root);
}

// Produces the inner text of one entry, such as [{"Key":"Featured","Value":"tt1,tt2"}]. page_with
// stores this as a string, so a reader has to parse twice: once for the page and once for the
// entry.
std::string playlists_text(const std::vector<std::pair<std::string, std::string>>& lists) {
  json::Doc doc;
  json::Value& arr = doc.set_array();
  for (const auto& [name, ids] : lists) {
    json::Value p(rapidjson::kObjectType);
    json::add(p, "Key", name, doc.alloc());
    json::add(p, "Value", ids, doc.alloc());
    arr.PushBack(p, doc.alloc());
  }
  return *json::write(arr);
}

// The text must be valid JSON, since the parse result is dereferenced directly. The parsed page is
// destroyed on return, so the model has to hold its own copies of the names and ids.
json::Doc model_of(const std::string& page_text) {
  const auto page = json::Doc::parse(page_text);
  return pl_model_from_page(page->root(), 0);
}

// A missing playlist reads "<null>" and one without a name reads "", so a failed expectation shows
// which of the two happened.
std::string name_of(const json::Value* p) { return p ? std::string(json::get_str(*p, "name").value_or("")) : "<null>"; }

// "tt10000001,tt10000002,..." with `n` ids of ten characters.
std::string ids_of(int n, int first = 10000001) {
  // Each id but the first brings a comma, so n ids make 11n - 1 characters: 3,299 for 300 and
  // 5,719 for 520. The sort tests pick their counts by this length.
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? ",tt" : "tt") + std::to_string(first + i);
  return out;
}

BrowseRequest request(std::string kind, std::optional<std::string> list = std::nullopt) {
  BrowseRequest r;
  r.kind = std::move(kind);
  r.list = std::move(list);
  return r;
}

}  // namespace

// Of the five items in "Featured" the last also goes, because 13 digits are too many, which leaves
// two titles. The page has no production entry and its series text does not parse, yet all three
// groups exist, with production first whatever the order of the page.
TEST(PlaylistsModel, FiltersIdsAndGroupsByKindInTableOrder) {
  const json::Doc m = model_of(page_with({
      {"CachePlaylist_Movies", playlists_text({{"Featured", "tt1, tt2,tt3x,tt4,tt1234567890123"}, {"Bad", " tt5,x"}})},
      {"CachePlaylist_Series", "not json"},
  }));
  const json::Value* kinds = json::get(m.root(), "kinds");
  ASSERT_TRUE(kinds && kinds->IsArray());
  ASSERT_EQ(kinds->Size(), 3u);
  EXPECT_EQ(json::get_str((*kinds)[0], "kind"), "production");
  EXPECT_EQ(json::get_str((*kinds)[1], "title"), "Movies");
  const json::Value* movies = pl_group(m.root(), "movies");
  const json::Value* featured = pl_find(movies, "Featured");
  ASSERT_TRUE(featured);
  EXPECT_EQ(json::get_str(*featured, "ids"), "tt1,tt4");  // " tt2" (a space) and "tt3x" are dropped
  EXPECT_EQ(pl_count(featured), 2);
  EXPECT_EQ(pl_find(movies, "Bad"), nullptr);  // every item failed: no playlist at all
  EXPECT_EQ(pl_count(pl_group(m.root(), "series")), 0);
  EXPECT_EQ(*json::write(*json::get(m.root(), "stats")), R"({"kinds":3,"playlists":1,"titles":2})");
}

// The home index marks every "CachePlaylist_" entry other than movies and series as a
// production; browse must find each of them there.
TEST(PlaylistsModel, ProductionGathersEveryOtherPlaylistEntryLikeTheHomeIndex) {
  const json::Doc m = model_of(page_with({
      {"CachePlaylist_Production", playlists_text({{"Originals", "tt1"}})},
      {"CachePlaylist_Collections", playlists_text({{"Marvel", "tt2,tt3"}})},
      {"CachePlaylist_Movies", playlists_text({{"Featured", "tt4"}})},
  }));
  const json::Value* production = pl_group(m.root(), "production");
  EXPECT_EQ(name_of(pl_find(production, "Originals")), "Originals");
  EXPECT_EQ(name_of(pl_find(production, "Marvel")), "Marvel");
  // Movies keep their own group: "Featured" must not turn up among the productions as well.
  EXPECT_EQ(pl_find(production, "Featured"), nullptr);
}

TEST(PlaylistsDefault, FollowsTheRuleOfEachKind) {
  struct Case {
    const char* kind;
    std::vector<std::pair<std::string, std::string>> lists;
    const char* expected;
  };
  // Production prefers a name containing "disney" in either case even when a longer list exists;
  // otherwise the longest list wins, and the earlier one on a tie (B over C, three titles each).
  // Movies prefer the exact name "Featured" over an earlier "New Featured", then a name ending in
  // "Featured", which is why "Featured!" loses to "xFeatured". The series case has neither and
  // takes the first list.
  const std::vector<Case> cases = {
      {"production", {{"Big", "tt1,tt2,tt3"}, {"Best of DISNEY", "tt1"}}, "Best of DISNEY"},
      {"production", {{"A", "tt1,tt2"}, {"B", "tt1,tt2,tt3"}, {"C", "tt1,tt2,tt3"}}, "B"},
      {"movies", {{"New Featured", "tt1"}, {"Featured", "tt2"}}, "Featured"},
      {"movies", {{"Drama", "tt1"}, {"New Featured", "tt2"}}, "New Featured"},
      {"series", {{"Drama", "tt1"}, {"Comedy", "tt2"}}, "Drama"},
      {"movies", {{"Featured!", "tt1"}, {"xFeatured", "tt2"}}, "xFeatured"},
  };
  for (const Case& c : cases) {
    // `kind` is a char pointer, so it is wrapped in a std::string to compare the text and not the
    // address.
    const std::string id = std::string(c.kind) == "production" ? "CachePlaylist_Production"
                           : std::string(c.kind) == "movies"   ? "CachePlaylist_Movies"
                                                               : "CachePlaylist_Series";
    const json::Doc m = model_of(page_with({{id, playlists_text(c.lists)}}));
    const std::string got = name_of(pl_default(pl_group(m.root(), c.kind), c.kind));
    EXPECT_EQ(got, c.expected) << c.kind;
  }
  // A page without entries still gives a movies group, but with nothing in it to choose, so the
  // default is null.
  const json::Doc empty = model_of(page_with({}));
  EXPECT_EQ(pl_default(pl_group(empty.root(), "movies"), "movies"), nullptr);
}

// Kinds match by exact case. An unknown kind has no title of its own, so its text comes back
// unchanged.
TEST(PlaylistsKinds, KnowsTheThreeKinds) {
  EXPECT_TRUE(pl_kind_ok("series"));
  EXPECT_FALSE(pl_kind_ok("Series"));
  EXPECT_FALSE(pl_kind_ok(""));
  EXPECT_EQ(pl_kind_title("production"), "Original");
  EXPECT_EQ(pl_kind_title("other"), "other");
}

TEST(PageWindow, ClampsAndNeverOverflows) {
  struct Case {
    std::int64_t total, size, requested, page, pages, start, end;
  };
  // Pages are rounded up and the requested page is clamped before the start is worked out: 130
  // items at 60 a page make 3 pages, so page 5 becomes 3 and covers 120 up to, not including, 130.
  // No items still count as one empty page, and a size of 0 acts as 1, so page 2 of 3 items covers
  // 1 to 2.
  for (const Case& c : std::vector<Case>{
           {130, 60, 3, 3, 3, 120, 130},
           {130, 60, 5, 3, 3, 120, 130},
           {130, 60, 0, 1, 3, 0, 60},
           {50, 24, 1000000000, 3, 3, 48, 50},
           {0, 60, 7, 1, 1, 0, 0},
           {3, 0, 2, 2, 3, 1, 2},
       }) {
    const PageWindow w = page_window(c.total, c.size, c.requested);
    EXPECT_EQ(w.page, c.page) << c.total << "/" << c.requested;
    EXPECT_EQ(w.pages, c.pages);
    EXPECT_EQ(w.start, c.start);
    EXPECT_EQ(w.end, c.end);
  }
  // from() is the one-based number of the first item shown, so a start of 48 gives 49; it is 0
  // when there is nothing to show.
  EXPECT_EQ(page_window(0, 60, 1).from(), 0);
  EXPECT_EQ(page_window(50, 24, 3).from(), 49);
}

TEST(PageNumber, ReadsTheLeadingNumber) {
  // Leading spaces and trailing text are ignored, and results stay between 1 and 1000000000. A
  // number too long for 64 bits gives the upper limit with either sign, while -2000000000 still
  // fits and counts as below 1.
  for (const auto& [text, page] : std::vector<std::pair<std::string, int>>{{"", 1},
                                                                           {"abc", 1},
                                                                           {"0", 1},
                                                                           {"-3", 1},
                                                                           {"7x", 7},
                                                                           {" 3", 3},
                                                                           {"99999999999", 1000000000},
                                                                           {"99999999999999999999999", 1000000000},
                                                                           {"-99999999999999999999999", 1000000000},
                                                                           {"-2000000000", 1}}) {
    EXPECT_EQ(page_number(text), page) << text;
  }
}

class PlaylistsSort : public CatalogTest {
 protected:
  // Builds a playlist by hand, with the comma-separated "ids" text that the model produces.
  // Callers pass a pointer to its root, so the returned document must stay alive during the call.
  json::Doc playlist(const std::string& ids) {
    json::Doc d;
    json::Value& p = d.set_object();
    json::add(p, "name", "L", d.alloc());
    json::add(p, "ids", ids, d.alloc());
    return d;
  }
};

TEST_F(PlaylistsSort, ShortListsAreSentInTheQueryAndLongOnesAsAPostBody) {
  up.on("/api/Sort/ByIMDb", {.body = R"(["tt10000002"])"});
  const json::Doc small = playlist(ids_of(300));  // an address within 4,095 bytes
  const json::Doc large = playlist(ids_of(520));
  EXPECT_TRUE(pl_sorted(&small.root(), "").message.empty());
  const SortedIds sorted = pl_sorted(&large.root(), "");
  const auto sent = up.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_TRUE(sent[0].query.starts_with("ids=tt10000001,tt10000002,"));
  EXPECT_EQ(sent[1].method, "POST");
  EXPECT_EQ(sent[1].header("Content-Type"), "application/json");
  // The 27 characters are the opening bracket and two quoted ids of 12 characters, each with its
  // comma: 1 + 13 + 13.
  EXPECT_EQ(sent[1].body.substr(0, 27), R"(["tt10000001","tt10000002",)");
  // The reply named one id: it leads, the others keep their stored order.
  ASSERT_EQ(sorted.ids.size(), 520u);
  EXPECT_EQ(pl_at(sorted, 0), "tt10000002");
  EXPECT_EQ(pl_at(sorted, 1), "tt10000001");
  EXPECT_EQ(pl_at(sorted, 2), "tt10000003");
  // Index 520 is one past the last id; pl_at answers with empty text there, so callers need no
  // bounds check of their own.
  EXPECT_EQ(pl_at(sorted, 520), "");
}

// Between the address limit and the id-text limit the ids go as a POST too: every id
// arrives, none is cut off the end of the address.
TEST_F(PlaylistsSort, IdsThatWouldNotFitTheAddressGoAsAPostAndEveryOneArrives) {
  for (const int count : {300, 400, 472}) {  // 400 ids make an address of some 4,440 bytes
    // Forgets the requests of the previous round, so that exactly one is expected below, and drops
    // its reply, which is why the reply is registered again.
    up.reset();
    up.on("/api/Sort/ByIMDb", {.body = R"(["tt10000002"])"});
    const json::Doc list = playlist(ids_of(count));
    pl_sorted(&list.root(), std::to_string(count));
    const auto sent = up.requests();
    ASSERT_EQ(sent.size(), 1u) << count;
    // A GET carries the ids after "ids=", hence the 4 characters skipped; a POST carries a JSON
    // array. In both forms n ids have n - 1 commas, and the last id is 10000000 + n because
    // numbering starts at 10000001.
    const std::string arrived = sent[0].method == "GET" ? sent[0].query.substr(4) : sent[0].body;
    const std::string last = "tt" + std::to_string(10000000 + count);
    EXPECT_EQ(std::count(arrived.begin(), arrived.end(), ','), count - 1) << count << " " << sent[0].method;
    EXPECT_TRUE(arrived.ends_with(sent[0].method == "GET" ? last : "\"" + last + "\"]")) << count;
  }
}

TEST_F(PlaylistsSort, AFailingServiceThatAnswersAnArrayIsNeitherTrustedNorCached) {
  const json::Doc p = playlist("tt1,tt2,tt3");
  // The replies after the 500 come with status 200 but name no id of the playlist: an empty array,
  // an array of foreign ids and a number, and an object. Each round uses the same list and the
  // same "v", so a cached reply would answer a later round and lower the final count.
  for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
           {500, R"(["tt3","tt2","tt1"])"}, {200, "[]"}, {200, R"(["nm1","tt9",4])"}, {200, "{}"}}) {
    up.on("/api/Sort/ByIMDb", {.status = status, .body = body}, status == 500 ? 2 : 1);  // a 5xx is asked again
    const SortedIds sorted = pl_sorted(&p.root(), "v");
    EXPECT_EQ(sorted.ids, (std::vector<std::string>{"tt1", "tt2", "tt3"})) << body;
    EXPECT_EQ(sorted.message, "sort unavailable (http " + std::to_string(status) + "), showing server order");
  }
  EXPECT_EQ(up.count("/api/Sort/ByIMDb"), 5u);  // the 500 was asked once more; nothing was cached in between
}

TEST_F(PlaylistsSort, AGoodReplyIsCachedAndReused) {
  // The repeated tt3 counts once, tt7 is dropped because the playlist lacks it, and tt2, which the
  // reply leaves out, goes to the end.
  up.on("/api/Sort/ByIMDb", {.body = R"(["tt3","tt1","tt3","tt7"])"});
  const json::Doc p = playlist("tt1,tt2,tt3");
  const std::vector<std::string> expected = {"tt3", "tt1", "tt2"};
  EXPECT_EQ(pl_sorted(&p.root(), "v").ids, expected);
  EXPECT_EQ(pl_sorted(&p.root(), "v").ids, expected);
  EXPECT_EQ(up.count("/api/Sort/ByIMDb"), 1u);
  // The file holds the merged order, not the raw reply, under a key made of the second argument
  // and the stored ids.
  EXPECT_EQ(quor::test::unsealed(quor_cache_path("sorted", "v|tt1,tt2,tt3")), R"(["tt3","tt1","tt2"])");
  {
    // With a lifetime of 0 the cache is bypassed, so both "w" calls reach the service and the
    // count goes from 1 to 3.
    Setting no_cache("QUOR_SORT_TTL", "0");
    pl_sorted(&p.root(), "w");
    pl_sorted(&p.root(), "w");
    EXPECT_EQ(up.count("/api/Sort/ByIMDb"), 3u);
  }
  EXPECT_TRUE(pl_sorted(nullptr, "").ids.empty());
}

class PlaylistsFile : public CatalogTest {
 protected:
  // The page holds 130 titles in "Featured", enough for three pages of 60, and one in "Drama". The
  // sort service always fails here, so answers keep the stored order and carry a warning.
  void SetUp() override {
    CatalogTest::SetUp();
    quor::test::serve_fake_basics(up);
    up.on(
        "/api/AAA/GetHomePage",
        {.body = page_with({{"CachePlaylist_Movies", playlists_text({{"Featured", ids_of(130)}, {"Drama", "tt5"}})}})});
    up.on("/api/Sort/ByIMDb", {.status = 503});
  }
  Setting ttl{"QUOR_BROWSE_TTL", "100"};
};

TEST_F(PlaylistsFile, IsServedFromItsFileUntilItAges) {
  PlaylistsModel first = pl_model();
  ASSERT_TRUE(first.doc) << first.message;
  EXPECT_FALSE(first.cached);
  EXPECT_EQ(pl_model_path(0), cache_dir() + "/playlists-v1-0.json");
  PlaylistsModel second = pl_model();
  EXPECT_TRUE(second.cached);
  // The model file is one second past its lifetime of 100. The raw home page file has to age too,
  // or the rebuild could read that kept page and the service would be asked only once.
  quor::test::set_age(pl_model_path(0), 101);
  quor::test::set_age(home_raw_path(0), 1000);
  EXPECT_FALSE(pl_model().cached);
  EXPECT_EQ(up.count("/api/AAA/GetHomePage"), 2u);
}

TEST_F(PlaylistsFile, ReportsTheHomePageFailure) {
  up.on("/api/AAA/GetHomePage", {.status = 500});
  EXPECT_EQ(pl_model().message, "dpimdb GetHomePage failed (status 500)");
  up.on("/api/AAA/GetHomePage", {.body = "<html>"});
  // Clears whatever the first call left behind, so the second one has to fetch and parse the new
  // reply.
  quor::test::empty_test_cache_dir();
  EXPECT_EQ(pl_model().message, "home page is not valid JSON");
}

TEST_F(PlaylistsFile, AnswerPagesTheListAndNamesTheFailures) {
  Setting size("QUOR_BROWSE_PAGE_SIZE", "60");
  // Without a list name the default, "Featured", is used. The huge page number is clamped to page
  // 3, which holds items 120 to 129 and so ten cards. A failed sort costs only a warning, not the
  // answer.
  BrowseAnswer a = pl_answer({.kind = "movies", .list = std::nullopt, .row = "", .page = 1000000000, .filters = {}});
  ASSERT_EQ(a.status, 200);
  const json::Value& r = a.doc.root();
  EXPECT_EQ(json::get_str(r, "list"), "Featured");
  EXPECT_EQ(json::get(r, "page")->GetInt(), 3);
  EXPECT_EQ(json::get(r, "pages")->GetInt(), 3);
  EXPECT_EQ(json::get(r, "cards")->Size(), 10u);
  EXPECT_EQ(json::get_str(r, "warning"), "sort unavailable (http 503), showing server order");

  EXPECT_EQ(pl_answer(request("films")).status, 400);
  // An unknown kind is a bad request, whereas an unknown list within a known kind is a 404 that
  // still names the lists the caller could choose.
  BrowseAnswer missing = pl_answer(request("movies", "Westerns"));
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(*json::write(*json::get(missing.doc.root(), "playlists")), R"(["Featured","Drama"])");
  EXPECT_EQ(pl_answer(request("movies", "Drama")).status, 200);
}
