// /playlists, /search and /person through dravel-server against dravel-demo: refused
// without the password, paging edges (page 0, past the end, huge numbers), unknown kinds,
// lists and people, empty and over-long queries, and an upstream that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "common/json.h"
#include "common/text_codec.h"
#include "tests/demo/demo_process.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"

namespace json = quor::json;

namespace {

constexpr const char* PASSWORD = "open sesame";

std::vector<std::string> api_settings(const quor::test::TempDir& dir, const std::string& upstream) {
  return {"QUOR_AUTH=password",
          std::string("QUOR_PASSWORD=") + PASSWORD,
          "QUOR_CACHE_DIR=" + dir.path() + "/cache",
          "QUOR_DATA_DIR=" + dir.path() + "/data",
          "QUOR_DPIMDB_URL=" + upstream,
          "QUOR_SEARCH_SERVICE_URL=" + upstream,
          "no_proxy=127.0.0.1"};
}

struct Answer {
  int status = 0;
  std::optional<json::Doc> doc;

  const json::Value& root() const { return doc->root(); }
  std::int64_t num(const char* key) const {
    const json::Value* v = json::get(root(), key);
    return v && v->IsInt64() ? v->GetInt64() : -1;
  }
  std::string str(const char* key) const { return std::string(json::get_str(root(), key).value_or("<none>")); }
  std::size_t cards() const {
    const json::Value* v = json::get(root(), "cards");
    return v && v->IsArray() ? v->Size() : 0;
  }
};

class BrowseRoutes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    demo = std::make_unique<quor::test::DemoProcess>(std::vector<std::string>{"--quiet"});
  }
  static void TearDownTestSuite() { demo.reset(); }

  Answer get(const std::string& target, bool signed_in = true) {
    const auto reply = quor::test::http_request(
        server.port(), "GET", target,
        signed_in ? std::vector<std::pair<std::string, std::string>>{{"X-Quor-Password", PASSWORD}}
                  : std::vector<std::pair<std::string, std::string>>{});
    Answer a{reply.status, json::Doc::parse(reply.body)};
    EXPECT_TRUE(a.doc && a.doc->root().IsObject()) << target << ": " << reply.body.substr(0, 200);
    return a;
  }

  // A playlist of `kind` from the model, by its place in the list.
  std::string playlist_name(const Answer& a, const char* kind, std::size_t index) {
    for (const json::Value& g : json::get(a.root(), "kinds")->GetArray())
      if (json::get_str(g, "kind") == kind)
        return std::string(json::as_view(*json::get(json::get(g, "playlists")->GetArray()[index], "name")));
    return "";
  }

  static inline std::unique_ptr<quor::test::DemoProcess> demo;
  quor::test::TempDir dir{"quor-browse-routes"};
  bool dirs = std::filesystem::create_directories(dir.path() + "/cache");
  quor::test::RouteServer server{QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/api", api_settings(dir, demo->url())};
};

TEST_F(BrowseRoutes, RefusedWithoutThePassword) {
  for (const char* target : {"/playlists", "/search?q=the", "/person?id=nm7300001"})
    EXPECT_EQ(get(target, false).status, 401) << target;
}

TEST_F(BrowseRoutes, PlaylistsPageThroughTheDefaultList) {
  const Answer first = get("/playlists?kind=movies");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.str("list"), "Featured");
  EXPECT_EQ(first.num("page"), 1);
  EXPECT_GT(first.cards(), 0u);
  EXPECT_EQ(first.doc->root().HasMember("warning"), false);
  EXPECT_EQ(json::get(first.root(), "kinds")->Size(), 3u);

  const std::string big = playlist_name(first, "movies", 1);  // a list of several pages
  const std::string list = "&list=" + percent_encode(big);
  const Answer p1 = get("/playlists?kind=movies" + list + "&page=0");
  ASSERT_EQ(p1.status, 200);
  ASSERT_GT(p1.num("pages"), 1);
  EXPECT_EQ(p1.num("page"), 1);
  EXPECT_EQ(p1.num("pageFrom"), 1);
  EXPECT_EQ(static_cast<std::int64_t>(p1.cards()), p1.num("pageSize"));
  for (const char* page : {"99999999999", "1000000000", "-5x"}) {
    const Answer a = get("/playlists?kind=movies" + list + "&page=" + page);
    ASSERT_EQ(a.status, 200) << page;
    EXPECT_EQ(a.num("page"), std::string(page) == "-5x" ? 1 : p1.num("pages")) << page;
    EXPECT_LE(a.num("pageTo"), a.num("total"));
  }
}

// The demo names a playlist for each default rule: "Featured" exactly for movies, one
// ending in "Featured" for series, one with "Disney" among the productions.
TEST_F(BrowseRoutes, EveryKindHasADefaultPlaylist) {
  EXPECT_EQ(get("/playlists?kind=movies").str("list"), "Featured");
  EXPECT_EQ(get("/playlists?kind=series").str("list"), "Series Featured");
  EXPECT_EQ(get("/playlists?kind=production").str("list"), "Disney Family Classics");
}

// Above QUOR_SORT_CSV_LIMIT bytes of ids the sort request is a POST (the limit is lowered
// here so a demo list crosses it).
TEST_F(BrowseRoutes, LongListsAreSortedThroughAPost) {
  auto settings = api_settings(dir, demo->url());
  settings.push_back("QUOR_SORT_CSV_LIMIT=1000");
  quor::test::RouteServer low(QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/api", settings);
  demo->request("POST", "/_demo/reset");
  const auto reply = quor::test::http_request(low.port(), "GET", "/playlists?kind=production&list=Complete%20Library",
                                              {{"X-Quor-Password", PASSWORD}});
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body.find("\"warning\""), std::string::npos);
  const std::string log = demo->get("/_demo/log").body;
  EXPECT_NE(log.find(R"("method":"POST","target":"/api/Sort/ByIMDb")"), std::string::npos) << log.substr(0, 600);
}

// A sort or people search slower than the route's whole budget still leaves the fallback
// its time: browse shows the cards in the stored order, a name is found in the popular list.
TEST_F(BrowseRoutes, SlowServicesLeaveTheirFallbacksTime) {
  const auto popular = json::Doc::parse(demo->get("/api/AAA/GetPeoplePopular?pageIndex=0&pageNumbers=2000").body);
  ASSERT_TRUE(popular && popular->root().IsArray() && popular->root().Size() > 0);
  const std::string name(json::as_view(*json::get(popular->root()[0], "name")));
  struct Case {
    const char* slow_path;
    std::string target;
  } cases[] = {{"/api/Sort/ByIMDb", "/playlists?kind=movies"}, {"/search", "/person?id=" + percent_encode(name)}};
  auto settings = api_settings(dir, demo->url());
  settings.push_back("QUOR_ROUTE_BUDGET=9");
  settings.push_back("QUOR_ANSWER_TTL=0");
  quor::test::RouteServer budgeted(QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/api", settings);
  for (const Case& c : cases) {
    demo->request("POST", "/_demo/reset");
    demo->request("POST", std::string("/_demo/latency?ms=15000&path=") + c.slow_path);
    const auto reply = quor::test::http_request(budgeted.port(), "GET", c.target, {{"X-Quor-Password", PASSWORD}});
    demo->request("DELETE", "/_demo/latency");
    ASSERT_EQ(reply.status, 200) << c.target << ": " << reply.body.substr(0, 300);
    const auto doc = json::Doc::parse(reply.body);
    ASSERT_TRUE(doc);
    const json::Value* cards = json::get(doc->root(), "cards");
    EXPECT_TRUE(cards && cards->IsArray() && cards->Size() > 0) << c.target;
  }
  const std::string log = demo->get("/_demo/log").body;
  EXPECT_NE(log.find("/api/AAA/GetPeoplePopular"), std::string::npos) << "the popular list was asked";
}

TEST_F(BrowseRoutes, UnknownKindsAndListsAreRefused) {
  EXPECT_EQ(get("/playlists?kind=documentaries").status, 400);
  const Answer missing = get("/playlists?kind=series&list=No%20Such%20List");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.str("error"), "not_found");
  const json::Value* names = json::get(missing.root(), "playlists");
  ASSERT_TRUE(names && names->IsArray());
  EXPECT_GT(names->Size(), 0u);
  EXPECT_EQ(get("/playlists?row=no-such-shelf").status, 404);
}

TEST_F(BrowseRoutes, SearchFindsPagesAndRefusesOverLongQueries) {
  const Answer found = get("/search?q=%20the%20%20");
  ASSERT_EQ(found.status, 200);
  EXPECT_EQ(found.str("query"), "the");
  EXPECT_GT(found.num("total"), 0);
  const Answer last = get("/search?q=the&page=99999999999");
  EXPECT_EQ(last.num("page"), last.num("pages"));

  const Answer empty = get("/search?q=");
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.num("total"), 0);
  EXPECT_EQ(empty.cards(), 0u);
  EXPECT_EQ(get("/search").status, 200);

  std::string stars;
  for (int i = 0; i < 120; ++i) stars += "%E2%98%85";
  const Answer too_long = get("/search?q=" + stars);
  EXPECT_EQ(too_long.status, 400);
  EXPECT_EQ(too_long.str("message"), "query too long");
}

// The browse and full search answers carry a tag that follows their content and a short
// private max-age: the same tag whether the answer is made or read back, for two requests
// that answer the same text, 304 to If-None-Match with it, the whole answer to another tag.
// A browse answer with a warning (the next request may clear it), the lean search and
// errors carry none.
TEST_F(BrowseRoutes, ModelsCarryATagThatFollowsTheirContent) {
  const auto raw = [&](const std::string& target, const std::string& if_none_match = "") {
    std::vector<std::pair<std::string, std::string>> headers = {{"X-Quor-Password", PASSWORD}};
    if (!if_none_match.empty()) headers.emplace_back("If-None-Match", if_none_match);
    return quor::test::http_request(server.port(), "GET", target, headers);
  };
  struct Case {
    std::string target;
    std::string same_as;  // another request answering the same text, or ""
  } cases[] = {
      {"/playlists?kind=movies", "/playlists?kind=movies&sort=best&type=x"},
      {"/playlists?kind=series", ""},
      {"/playlists?row=genre-drama&type=series&sort=year", ""},
      {"/search?q=the", "/search?q=%20the%20%20"},
      {"/search?q=drama", ""},
      {"/search?q=", "/search"},
  };
  std::set<std::string> tags;
  for (const Case& c : cases) {
    const auto made = raw(c.target);
    ASSERT_EQ(made.status, 200) << c.target;
    const std::string tag = made.header("ETag");
    EXPECT_TRUE(tag.starts_with(c.target.starts_with("/search") ? "\"s" : "\"b")) << c.target << ": " << tag;
    EXPECT_EQ(made.header("Cache-Control"), "private, max-age=30") << c.target;
    tags.insert(tag);
    const auto again = raw(c.target);
    EXPECT_EQ(again.body, made.body) << c.target;
    EXPECT_EQ(again.header("ETag"), tag) << c.target;
    if (!c.same_as.empty()) {
      EXPECT_EQ(raw(c.same_as).header("ETag"), tag) << c.same_as;
    }

    const auto unchanged = raw(c.target, tag);
    EXPECT_EQ(unchanged.status, 304) << c.target;
    EXPECT_EQ(unchanged.body, "") << c.target;
    EXPECT_EQ(unchanged.header("ETag"), tag) << c.target;
    const auto stale = raw(c.target, "\"b0123456789abcdef\"");
    EXPECT_EQ(stale.status, 200) << c.target;
    EXPECT_EQ(stale.body, made.body) << c.target;
  }
  EXPECT_EQ(tags.size(), std::size(cases));

  demo->request("POST", "/_demo/fail", R"({"path":"/api/Sort/ByIMDb","status":503})");
  const auto warned = raw("/playlists?kind=production");
  demo->request("POST", "/_demo/reset");
  ASSERT_EQ(warned.status, 200);
  ASSERT_NE(warned.body.find("\"warning\""), std::string::npos) << warned.body.substr(0, 300);
  const std::pair<const char*, quor::test::HttpResult> untagged[] = {
      {"warned", warned},
      {"lean", raw("/search?q=the&limit=8")},
      {"unknown kind", raw("/playlists?kind=documentaries", "*")}};
  for (const auto& [target, reply] : untagged) {
    EXPECT_EQ(reply.header("ETag"), "") << target;
    EXPECT_EQ(reply.header("Cache-Control"), "no-store") << target;
    EXPECT_NE(reply.status, 304) << target;
  }
}

// A search that fails once is asked once more and answers; one that keeps failing is 502.
TEST_F(BrowseRoutes, SearchAnswers502WhenTheCatalogueFails) {
  demo->request("POST", "/_demo/fail", R"({"path":"/api/IMDbMultiple","status":500,"times":1})");
  EXPECT_EQ(get("/search?q=marigold").status, 200);
  demo->request("POST", "/_demo/fail", R"({"path":"/api/IMDbMultiple","status":500,"times":2})");
  const Answer failed = get("/search?q=marigolds");
  EXPECT_EQ(failed.status, 502);
  EXPECT_EQ(failed.str("message"), "dpimdb search failed (http 500)");
  demo->request("DELETE", "/_demo/fail");
}

// Beside the titles: the person the people resolver finds for a name, the genres the
// query names, the titles of a year, and, when nothing matches, titles close to the query
// among those whose basics the API already holds (the year search has fetched them all).
TEST_F(BrowseRoutes, SearchFindsPeopleGenresYearsAndSuggestsCloseTitles) {
  const auto popular = json::Doc::parse(demo->get("/api/AAA/GetPeoplePopular?pageIndex=0&pageNumbers=2000").body);
  ASSERT_TRUE(popular && popular->root().IsArray() && popular->root().Size() > 0);
  const json::Value& someone = popular->root()[0];
  const Answer person = get("/search?q=" + percent_encode(json::as_view(*json::get(someone, "name"))));
  ASSERT_EQ(person.status, 200);
  const json::Value* people = json::get(person.root(), "people");
  ASSERT_TRUE(people && people->IsArray() && people->Size() == 1);
  EXPECT_EQ(json::get_str((*people)[0], "imdb"), json::get_str(someone, "imDbId"));

  const Answer drama = get("/search?q=drama");
  const json::Value* genres = json::get(drama.root(), "genres");
  ASSERT_TRUE(genres && genres->IsArray() && genres->Size() == 1);
  EXPECT_EQ(json::get_str((*genres)[0], "name"), "Drama");
  EXPECT_EQ(json::get_str((*genres)[0], "id"), "genre-drama");
  EXPECT_EQ(get("/playlists?row=genre-drama").status, 200);

  const Answer the = get("/search?q=the");
  ASSERT_GT(the.cards(), 0u);
  const std::int64_t year = json::get((*json::get(the.root(), "cards"))[0], "year")->GetInt64();
  const Answer of_year = get("/search?q=" + std::to_string(year));
  EXPECT_EQ(of_year.num("year"), year);
  const json::Value* year_cards = json::get(of_year.root(), "yearCards");
  ASSERT_TRUE(year_cards && year_cards->IsArray() && year_cards->Size() > 0);
  EXPECT_GE(of_year.num("yearTotal"), static_cast<std::int64_t>(year_cards->Size()));
  for (const json::Value& card : year_cards->GetArray()) EXPECT_EQ(json::get(card, "year")->GetInt64(), year);
  EXPECT_TRUE(json::get(get("/search?q=the").root(), "year")->IsNull());

  // A title's longest word with its fifth letter left out matches no title, yet is one
  // edit away from that title.
  const std::string title(json::as_view(*json::get((*year_cards)[0], "title")));
  const std::string id(json::as_view(*json::get((*year_cards)[0], "imDbId")));
  std::string word;
  for (std::size_t i = 0, j; i < title.size(); i = j + 1) {
    j = std::min(title.find(' ', i), title.size());
    if (j - i > word.size()) word = title.substr(i, j - i);
  }
  ASSERT_GE(word.size(), 5u) << title;
  const std::string typo = word.substr(0, 4) + word.substr(5);
  const Answer close = get("/search?q=" + percent_encode(typo));
  ASSERT_EQ(close.num("total"), 0) << typo;
  std::vector<std::string> offered;
  for (const json::Value& s : json::get(close.root(), "suggestions")->GetArray())
    offered.emplace_back(json::as_view(*json::get(s, "imDbId")));
  EXPECT_LE(offered.size(), 3u);
  EXPECT_NE(std::find(offered.begin(), offered.end(), id), offered.end()) << typo << " for " << title;
  EXPECT_EQ(json::get(get("/search?q=zzqqxx").root(), "suggestions")->Size(), 0u);
}

TEST_F(BrowseRoutes, PeopleByIdNumberAndNameWithTheirFilmography) {
  const auto popular = json::Doc::parse(demo->get("/api/AAA/GetPeoplePopular?pageIndex=0&pageNumbers=2000").body);
  ASSERT_TRUE(popular && popular->root().IsArray() && popular->root().Size() > 0);
  const json::Value& someone = popular->root()[0];
  const std::string name(json::as_view(*json::get(someone, "name")));
  const std::string nm(json::as_view(*json::get(someone, "imDbId")));
  const std::string number = std::to_string(json::get(someone, "id")->GetInt());

  const Answer by_id = get("/person?id=" + nm);
  ASSERT_EQ(by_id.status, 200);
  EXPECT_EQ(by_id.str("name"), name);
  EXPECT_EQ(get("/person?id=" + number).str("imdb"), nm);
  EXPECT_EQ(get("/person?id=" + percent_encode(name)).str("imdb"), nm);

  // The demo serves pictures over http from its own origin: they are kept.
  EXPECT_EQ(json::get(by_id.root(), "profile")->IsString(), true);

  const Answer past = get("/person?id=" + nm + "&page=99999999999");
  EXPECT_EQ(past.num("page"), past.num("pages"));
  EXPECT_EQ(get("/person?id=" + nm + "&page=0").num("page"), 1);
  EXPECT_EQ(get("/person?id=Nobody%20Of%20That%20Name").status, 404);
  EXPECT_EQ(get("/person?id=nm0000001").status, 404);
}

}  // namespace

// Sort and filters over a whole list: plain requests (and values that mean nothing) answer
// exactly what they answered before; the filters combine, the sort orders the list before
// it is paged, a list they empty answers 200 with no cards, and no value fails a request.
TEST_F(BrowseRoutes, ListsSortedAndFilteredBeforeTheyArePaged) {
  const auto raw = [&](const std::string& target) {
    return quor::test::http_request(server.port(), "GET", target, {{"X-Quor-Password", PASSWORD}}).body;
  };
  const std::string plain = raw("/playlists?kind=movies");
  EXPECT_EQ(plain.find("\"filters\""), std::string::npos) << plain.substr(0, 200);
  EXPECT_EQ(raw("/playlists?kind=movies&sort=best&type=x&genre=%20&from=0&to=abc&min=-2"), plain);
  EXPECT_EQ(raw("/playlists?row=genre-drama&sort=&min="), raw("/playlists?row=genre-drama"));

  const Answer all = get("/playlists?row=genre-drama&sort=rating");
  ASSERT_EQ(all.status, 200);
  ASSERT_GT(all.num("listTotal"), 0);
  EXPECT_EQ(all.num("total"), all.num("listTotal")) << "a sort alone leaves every title in";
  const Answer movies = get("/playlists?row=genre-drama&type=movie");
  const Answer series = get("/playlists?row=genre-drama&type=series");
  EXPECT_EQ(movies.num("total") + series.num("total"), all.num("listTotal"));

  const Answer picked = get("/playlists?row=genre-drama&type=series&genre=DRAMA&sort=year&min=5&from=1950");
  ASSERT_EQ(picked.status, 200);
  ASSERT_GT(picked.cards(), 1u);
  std::int64_t last_year = 1 << 30;
  for (const json::Value& card : json::get(picked.root(), "cards")->GetArray()) {
    EXPECT_EQ(json::get(card, "tv")->GetInt(), 1);
    EXPECT_GE(json::get(card, "rating")->GetDouble(), 4.95);
    const std::int64_t year = json::get(card, "year")->GetInt64();
    EXPECT_GE(year, 1950);
    EXPECT_LE(year, last_year) << "newest first";
    last_year = year;
  }
  const json::Value* genres = json::get(picked.root(), "genres");
  ASSERT_TRUE(genres && genres->IsArray() && genres->Size() > 0);
  EXPECT_EQ(json::get_str(*json::get(picked.root(), "filters"), "sort"), "year");

  for (const char* odd : {"&min=10&from=2100", "&from=99999&to=-1&min=1e999&sort=%00", "&genre=No%20Such%20Genre"}) {
    const Answer none = get(std::string("/playlists?kind=series") + odd);
    EXPECT_EQ(none.status, 200) << odd;
    EXPECT_LE(none.num("total"), none.num("listTotal")) << odd;
  }
  EXPECT_EQ(get("/playlists?kind=series&genre=No%20Such%20Genre").cards(), 0u);
}

// The lean search for suggestions: at most eight titles (and the person named), the same
// titles the full search finds first.
TEST_F(BrowseRoutes, LeanSearchForSuggestions) {
  const Answer full = get("/search?q=the");
  ASSERT_GT(full.cards(), 8u);
  for (const char* limit : {"8", "50"}) {
    const Answer lean = get(std::string("/search?q=the&limit=") + limit);
    ASSERT_EQ(lean.status, 200) << limit;
    EXPECT_EQ(lean.num("total"), full.num("total"));
    EXPECT_EQ(json::get(lean.root(), "cards"), nullptr);
    const json::Value* titles = json::get(lean.root(), "titles");
    ASSERT_TRUE(titles && titles->IsArray());
    ASSERT_EQ(titles->Size(), 8u) << limit;
    EXPECT_EQ(json::get_str((*titles)[0], "imDbId"), json::get_str((*json::get(full.root(), "cards"))[0], "imDbId"));
  }
  EXPECT_EQ(json::get(get("/search?q=the&limit=2").root(), "titles")->Size(), 2u);
  EXPECT_EQ(get("/search?q=&limit=8").num("total"), 0);
}

// A list far past one batch of cards: the demo at scale 5, whose "Complete Library" holds
// 2,520 titles. A filter looks at every one of them and the pages still come one at a time.
class LongBrowseList : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    demo = std::make_unique<quor::test::DemoProcess>(std::vector<std::string>{"--quiet", "--scale", "5"});
  }
  static void TearDownTestSuite() { demo.reset(); }

  Answer get(const std::string& target) {
    const auto reply = quor::test::http_request(server.port(), "GET", target, {{"X-Quor-Password", PASSWORD}});
    Answer a{reply.status, json::Doc::parse(reply.body)};
    EXPECT_TRUE(a.doc && a.doc->root().IsObject()) << target << ": " << reply.body.substr(0, 200);
    return a;
  }

  static inline std::unique_ptr<quor::test::DemoProcess> demo;
  quor::test::TempDir dir{"quor-long-list"};
  bool dirs = std::filesystem::create_directories(dir.path() + "/cache");
  quor::test::RouteServer server{QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/api", api_settings(dir, demo->url())};
};

TEST_F(LongBrowseList, AFilterFindsTheLastTitleOfAListPastTwoThousand) {
  const std::string list = "/playlists?kind=production&list=Complete%20Library";
  const Answer last_page = get(list + "&page=1000000000");
  ASSERT_EQ(last_page.status, 200);
  ASSERT_EQ(last_page.num("total"), 2520);
  const json::Value& last = json::get(last_page.root(), "cards")->GetArray()[last_page.cards() - 1];
  const std::string id(json::get_str(last, "imDbId").value_or(""));
  const std::int64_t year = json::get(last, "year")->GetInt64();
  const int tenths = static_cast<int>(json::get(last, "rating")->GetDouble() * 10);
  const bool series = json::get(last, "tv")->GetInt() == 1;

  // The last title's own kind, year and rating: it passes, and so may a few others.
  const std::string filter = list + "&sort=title&type=" + (series ? "series" : "movie") +
                             "&from=" + std::to_string(year) + "&to=" + std::to_string(year) +
                             "&min=" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  const Answer first = get(filter);
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.num("listTotal"), 2520) << "every title is looked at";
  ASSERT_GE(first.num("total"), 1);
  bool found = false;
  std::int64_t shown = 0;
  for (std::int64_t page = 1; page <= first.num("pages"); ++page) {
    const Answer a = get(filter + "&page=" + std::to_string(page));
    ASSERT_EQ(a.num("page"), page);
    EXPECT_LE(static_cast<std::int64_t>(a.cards()), a.num("pageSize"));
    shown += static_cast<std::int64_t>(a.cards());
    for (const json::Value& card : json::get(a.root(), "cards")->GetArray()) {
      EXPECT_EQ(json::get(card, "year")->GetInt64(), year);
      EXPECT_EQ(json::get(card, "tv")->GetInt(), series ? 1 : 0);
      found = found || json::get_str(card, "imDbId") == id;
    }
  }
  EXPECT_EQ(shown, first.num("total")) << "the pages hold every title that passes, once";
  EXPECT_TRUE(found) << id << ", number 2,520 of the list, passes the filter";
}
