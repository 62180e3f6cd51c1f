/*
 * Feeds home pages to home_build through a fake upstream and checks the resulting model. A test
 * either passes page text to build(), which serves it, runs home_build for profile 0 and returns
 * the document, or calls home_build directly to look at failures and the kept raw file. Both the
 * home page and the basics requests go to the same server object, `up`, so its request log shows
 * what a build asked for. Settings in force when the build runs decide the caps, so a test creates
 * its Setting objects first. Expected lists are compared in order, which makes order part of the
 * contract.
 */
#include "api/catalog/home_build.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "api/core/cache.h"
#include "tests/support/catalog_fixture.h"
#include "tests/support/route_server.h"

namespace quor::api {

namespace json = quor::json;
using quor::test::CatalogTest;
using quor::test::Setting;
using Texts = std::vector<std::string>;

namespace {

// Copies one string member of each array element into owned strings, so the result does not depend
// on the document staying alive.
Texts strings_of(const json::Value& array, const char* member) {
  Texts out;
  for (const json::Value& v : array.GetArray()) out.emplace_back(json::as_view(v[member]));
  return out;
}

// Keeps document order, so comparing the result pins the order of the members as well as their
// names.
Texts member_names(const json::Value& obj) {
  Texts out;
  for (auto it = obj.MemberBegin(); it != obj.MemberEnd(); ++it) out.emplace_back(json::as_view(it->name));
  return out;
}

// Consecutive ids joined by commas: ids(1, 3) gives "tt1,tt2,tt3", and a count of 0 gives an empty
// string.
std::string ids(int from, int count) {
  std::string out;
  for (int i = from; i < from + count; ++i) out += (out.empty() ? "" : ",") + std::string("tt") + std::to_string(i);
  return out;
}

// `value` is pasted in unescaped, so it must not contain quotes or backslashes.
std::string one_list(const std::string& value) { return R"({"List":[{"Id":"Row","Value":")" + value + R"("}]})"; }

}  // namespace

// Shared set-up: fake basics on the upstream, and the settings that shape a model held unset, so
// that a test sees the defaults unless it sets its own value.
class HomeBuildTest : public CatalogTest {
 protected:
  // The base set-up has to run first; the basics reply is then registered on `up`, so titles
  // absent from a page's own "Basics" can still be fetched.
  void SetUp() override {
    CatalogTest::SetUp();
    quor::test::serve_fake_basics(up);
  }

  // Builds from `page` as the upstream home page (never from an earlier raw file).
  HomeBuild try_build(std::string page, int cap = 0) {
    // A raw file left by an earlier build in the same test would be reused instead of the new
    // `page`.
    std::filesystem::remove(home_raw_path(0));
    up.on("/api/AAA/GetHomePage", {.body = std::move(page)});
    return home_build(0, cap);
  }
  // Fails the test with the build's message but still returns an empty document, since an ASSERT
  // cannot be used in a function that returns a value.
  json::Doc build(std::string page, int cap = 0) {
    HomeBuild b = try_build(std::move(page), cap);
    EXPECT_TRUE(b.doc) << b.message;
    return b.doc ? std::move(*b.doc) : json::Doc();
  }
  // One entry per basics request, in the order logged. The first four characters of the query are
  // skipped and the ids run up to the next '&'; without an '&' the rest of the query is taken.
  std::vector<std::string> basics_request_ids() const {
    std::vector<std::string> out;
    for (const auto& r : up.requests())
      if (r.path == "/api/AAA/GetMovieBasics") out.push_back(r.query.substr(4, r.query.find('&') - 4));
    return out;
  }

  // std::nullopt means no value, so the build falls back to its defaults, such as 40 cards per
  // shelf.
  Setting row_cap{"QUOR_ROW_CAP", std::nullopt};
  Setting max_rows{"QUOR_MAX_ROWS", std::nullopt};
  Setting playlist_cap{"QUOR_PLAYLIST_CAP", std::nullopt};
  Setting basics_max{"QUOR_BASICS_MAX", std::nullopt};
  Setting featured_cap{"QUOR_FEATURED_CAP", std::nullopt};
  Setting chunk{"QUOR_BASICS_CHUNK", std::nullopt};
  Setting parallel{"QUOR_PARALLEL", std::nullopt};
};

TEST_F(HomeBuildTest, RealisticPage) {
  const json::Doc model = build(quor::test::read_fixture("homepage.json"));
  const json::Value& m = model.root();
  // The order of the top-level members is checked too, not just their presence.
  EXPECT_EQ(member_names(m), (Texts{"ok", "generated", "profile", "heroes", "shelves", "featured", "genres",
                                    "playlists", "stats", "embed", "cached"}));
  EXPECT_EQ(strings_of(m["heroes"], "title"),
            (Texts{"Spotlight 3", "Spotlight 4", "Spotlight 2", "Spotlight 5", "Spotlight 1", "Spotlight 6"}));
  // A hero shows at most five titles; every spotlight of this page fills that.
  for (const json::Value& hero : m["heroes"].GetArray()) EXPECT_EQ(hero["items"].Size(), 5u);

  EXPECT_EQ(strings_of(m["shelves"], "id"), (Texts{"newtodrave",
                                                   "highspeedserver",
                                                   "movienowplaying",
                                                   "tv-show-on-the-air-in-7-todays",
                                                   "top-rated-all-time",
                                                   "trending-now",
                                                   "critics-picks",
                                                   "movies-oscar-winners",
                                                   "movies-heist-movies",
                                                   "movies-space-operas",
                                                   "movies-film-noir",
                                                   "movies-road-trips",
                                                   "movies-courtroom-dramas",
                                                   "series-mini-series",
                                                   "series-sitcoms",
                                                   "series-crime-series",
                                                   "list-ghibli",
                                                   "list-a24",
                                                   "list-pixar",
                                                   "genre-action",
                                                   "genre-drama",
                                                   "genre-comedy",
                                                   "genre-sci-fi-fantasy"}));
  EXPECT_EQ(strings_of(m["shelves"], "title")[0], "New to DRAVE+");
  EXPECT_EQ(strings_of(m["shelves"], "title")[3], "On the Air This Week");
  EXPECT_EQ(strings_of(m["shelves"], "group")[22], "Genres");
  EXPECT_EQ(m["featured"].Size(), 20u);
  // The genre index is wider than the shelves: "Documentary" is listed with "row" false and has no
  // shelf, while "Sci-Fi & Fantasy" has "row" true and the shelf "genre-sci-fi-fantasy".
  EXPECT_EQ(strings_of(m["genres"], "name"), (Texts{"Action", "Drama", "Comedy", "Sci-Fi & Fantasy", "Documentary"}));
  EXPECT_FALSE(m["genres"][4]["row"].GetBool());
  EXPECT_TRUE(m["genres"][3]["row"].GetBool());
  // The playlist index holds 17 entries, far more than the three "list-" shelves, because it also
  // lists playlists that get no row.
  EXPECT_EQ(m["playlists"].Size(), 17u);
  EXPECT_EQ(json::write(m["playlists"][16]).value(), R"({"name":"Pixar","kind":"production"})");

  const json::Value& stats = m["stats"];
  EXPECT_EQ(member_names(stats),
            (Texts{"heroes", "shelves", "cards", "featured", "genres", "playlists", "basics", "basicsFetched", "hosted",
                   "hostedIds", "dravequor", "highspeed", "upstream", "rawCache"}));
  // Counts the cards again from the shelves, so that the "cards" statistic is checked against the
  // model itself and not against a fixed number.
  std::size_t cards = 0;
  for (const json::Value& shelf : m["shelves"].GetArray()) {
    EXPECT_EQ(shelf["shown"].GetUint(), shelf["items"].Size());
    // 40 is the row cap when neither the caller nor the setting gives one.
    EXPECT_LE(shelf["shown"].GetInt(), 40);
    cards += shelf["items"].Size();
    for (const json::Value& card : shelf["items"].GetArray()) EXPECT_NE(json::as_view(card["title"]), "");
  }
  EXPECT_EQ(stats["cards"].GetUint(), cards);
  EXPECT_EQ(stats["shelves"].GetInt(), 23);
  EXPECT_EQ(stats["hosted"].GetInt(), 52);
  EXPECT_EQ(stats["hostedIds"].GetInt(), 51);
  EXPECT_EQ(stats["dravequor"].GetInt(), 80);
  EXPECT_EQ(stats["highspeed"].GetInt(), 60);
  // "basics" counts all indexed titles and "basicsFetched" those asked from the upstream, so the
  // difference, 40, is what the page brought along.
  EXPECT_EQ(stats["basics"].GetInt() - stats["basicsFetched"].GetInt(), 40);
  EXPECT_FALSE(stats["rawCache"].GetBool());

  // The first title comes with the page's own basics, read under the capitalised names.
  const json::Value& first = m["shelves"][0]["items"][0];
  EXPECT_EQ(json::as_view(first["title"]), "Known Title 1");
  EXPECT_EQ(json::as_view(first["poster"]), json::as_view(first["pictureUrl"]));  // its PosterUrl is ""
  // Sources appear in the card's own fixed order. Only the first one feeds the rating: 0.55 times
  // ten is 5.5.
  EXPECT_EQ(json::write(first["ratings"]).value(), R"({"Internet Movie Database":0.55,"Rotten Tomatoes":0.81})");
  EXPECT_DOUBLE_EQ(first["rating"].GetDouble(), 5.5);
  EXPECT_EQ(first["hosted"].GetInt(), 1);
  EXPECT_TRUE(first["inDraveQuor"].GetBool());
  EXPECT_FALSE(first["inHighSpeed"].GetBool());
}

TEST_F(HomeBuildTest, HomeCardsAreBuiltMemberByMember) {
  // Without fetching, tt2 stays without basics and shows the reduced card.
  Setting no_fetch("QUOR_BASICS_MAX", "0");
  // Each member probes one rule. "Title" wins over "title". The empty "PosterUrl" leads to the
  // picture "L", not to "posterUrl". A null "Plot" does give way to "plot". 2001.0 is not an
  // integer and "100" is text, so year and duration become 0 without trying the second name.
  // Genres lose the empty string and the number.
  const json::Doc model = build(R"({"Basics":[{"IMDbId":"tt1","Title":"Upper","title":"lower","PosterUrl":"",
      "posterUrl":"p","PictureUrl":"L","Plot":null,"plot":"story","Year":2001.0,"year":1999,"Duration":"100",
      "IsTVShow":0,"isTVShow":true,"Genres":["A","",5,"B"],"Ratings":{"Rotten Tomatoes":"0.9",
      "Internet Movie Database":"-0.1","Metacritic":0.6,"Rotten Tomatoes":0.1}}],
      "List":[{"Id":"Mine","Value":"tt1,tt2"},{"Id":"NewToDRAVE","Value":"tt2"}],"Level30s":[{"IMDbID":"tt2"}]})");
  const json::Value& items = model.root()["shelves"][0]["items"];
  // In the ratings the text "0.9" counts as a number and the first of the two "Rotten Tomatoes"
  // members is used. The negative "Internet Movie Database" value is dropped, which leaves the
  // rating at 0.0.
  EXPECT_EQ(json::write(items[0]).value(),
            R"({"imdb":"tt1","imDbId":"tt1","inDraveQuor":false,"inHighSpeed":false,"title":"Upper","poster":"L",)"
            R"("posterUrl":"L","pictureUrl":"L","plot":"story","year":0,"duration":0,"tv":0,"isTVShow":false,)"
            R"("genres":["A","B"],"ratings":{"Rotten Tomatoes":0.9,"Metacritic":0.6},"rating":0.0,"hosted":0})");
  // Neither in "Basics" nor fetched: the reduced card.
  EXPECT_EQ(json::write(items[1]).value(),
            R"({"imdb":"tt2","imDbId":"tt2","inDraveQuor":true,"inHighSpeed":false,"hosted":1})");
  EXPECT_EQ(model.root()["stats"]["upstream"].GetInt(), 0);
}

TEST_F(HomeBuildTest, RottenTomatoesAloneGivesNoRating) {
  const json::Doc model = build(R"({"Basics":[{"imDbId":"tt1","ratings":{"Rotten Tomatoes":0.9}}],
      "List":[{"Id":"Row","Value":"tt1"}]})");
  const json::Value& card = model.root()["shelves"][0]["items"][0];
  EXPECT_EQ(json::write(card["ratings"]).value(), R"({"Rotten Tomatoes":0.9})");
  // No other source stands in for "Internet Movie Database", so 0.9 is kept in "ratings" while the
  // rating stays 0.
  EXPECT_DOUBLE_EQ(card["rating"].GetDouble(), 0);
}

TEST_F(HomeBuildTest, RowCapComesFromTheCallerThenTheSettingAndStopsAt200) {
  Setting no_fetch("QUOR_BASICS_MAX", "0");
  const struct {
    int cap;
    const char* setting;
    // A caller's cap of 12 beats the setting 7; a setting of 0 counts as unset and gives 40; a
    // request for 500 is cut to 200.
    int shown;
  } cases[] = {{0, nullptr, 40}, {0, "7", 7}, {0, "0", 40}, {500, nullptr, 200}, {12, "7", 12}};
  for (const auto& c : cases) {
    Setting setting("QUOR_ROW_CAP", c.setting ? std::optional<std::string>(c.setting) : std::nullopt);
    // 250 ids exceed the largest cap, so the limit shows in each case, while "count" keeps the
    // full 250.
    const json::Doc model = build(one_list(ids(1, 250)), c.cap);
    const json::Value& shelf = model.root()["shelves"][0];
    EXPECT_EQ(shelf["shown"].GetInt(), c.shown) << c.cap << " " << (c.setting ? c.setting : "-");
    EXPECT_EQ(shelf["count"].GetInt(), 250);
  }
}

TEST_F(HomeBuildTest, ShelfCountsEveryNonEmptyItemAndRowsWithoutCardsVanish) {
  // The first value has 50 ids plus "bad", an empty item and "x". The empty item is not counted,
  // which gives 52. The second row has no valid id: "tt" lacks digits and "TT1" is upper case.
  const json::Doc model = build(R"({"List":[{"Id":"Fifty","Value":")" + ids(1, 50) + R"(,bad,,x"},
      {"Id":"Nothing valid","Value":"bad, tt, TT1"}]})");
  const json::Value& shelves = model.root()["shelves"];
  ASSERT_EQ(shelves.Size(), 1u);
  EXPECT_EQ(json::write(shelves[0]["id"]).value(), R"("fifty")");
  EXPECT_EQ(shelves[0]["count"].GetInt(), 52);
  EXPECT_EQ(shelves[0]["shown"].GetInt(), 40);
  EXPECT_EQ(model.root()["stats"]["shelves"].GetInt(), 1);
  EXPECT_EQ(model.root()["stats"]["cards"].GetInt(), 40);
}

TEST_F(HomeBuildTest, ByteIdenticalListValuesMakeOneRow) {
  const json::Doc model = build(quor::test::read_fixture("rows-duplicate-values.json"));
  EXPECT_EQ(strings_of(model.root()["shelves"], "title"), (Texts{"In Cinemas Now", "Trending Now"}));
  EXPECT_EQ(strings_of(model.root()["shelves"], "id"), (Texts{"movienowplaying", "trending-now"}));
}

TEST_F(HomeBuildTest, MaxRowsCountsOverAllSources) {
  Setting three("QUOR_MAX_ROWS", "3");
  const json::Doc model = build(quor::test::read_fixture("rows-four-lists.json"));
  // The limit of three covers the shelves of all sources together, so the lists use it up and
  // neither the playlist nor the genre gets a shelf.
  EXPECT_EQ(strings_of(model.root()["shelves"], "title"),
            (Texts{"New to DRAVE+", "High Speed Server", "On the Air This Week"}));
  // The indexes still list what has no row.
  EXPECT_EQ(model.root()["playlists"].Size(), 1u);
  EXPECT_EQ(json::write(model.root()["genres"]).value(), R"([{"name":"Drama","id":"genre-drama","row":false}])");
}

TEST_F(HomeBuildTest, PlaylistEntriesGiveCappedRowsAndAFullIndex) {
  const json::Doc model = build(quor::test::read_fixture("playlists-production.json"));
  // "Watchlists" and "Neon" are in the index below but have no shelf here. The two entries named
  // "Ghibli" stay apart because the kind decides the id prefix: "list-ghibli" and "series-ghibli".
  EXPECT_EQ(strings_of(model.root()["shelves"], "id"), (Texts{"list-ghibli", "list-a24", "list-pixar", "list-aardman",
                                                              "list-laika", "list-blumhouse", "series-ghibli"}));
  EXPECT_EQ(strings_of(model.root()["shelves"], "group"),
            (Texts{"Playlists", "Playlists", "Playlists", "Playlists", "Playlists", "Playlists", "Series"}));
  const json::Value& index = model.root()["playlists"];
  EXPECT_EQ(strings_of(index, "name"),
            (Texts{"Ghibli", "Watchlists", "A24", "Pixar", "Aardman", "Laika", "Blumhouse", "Neon", "Ghibli"}));
  EXPECT_EQ(strings_of(index, "kind"), (Texts{"production", "production", "production", "production", "production",
                                              "production", "production", "production", "series"}));

  Setting two("QUOR_PLAYLIST_CAP", "2");
  // With a cap of 2 three shelves remain, not two: the production and series playlists are not cut
  // as one list.
  EXPECT_EQ(build(quor::test::read_fixture("playlists-production.json")).root()["shelves"].Size(), 3u);
}

TEST_F(HomeBuildTest, HeroesFollowOrderIndexStably) {
  const json::Doc model = build(quor::test::read_fixture("spotlights-order.json"));
  const json::Value& heroes = model.root()["heroes"];
  EXPECT_EQ(strings_of(heroes, "title"), (Texts{"Unordered", "Real index", "First", "Nothing valid", "Third"}));
  // Five titles at most, in the order of the page.
  EXPECT_EQ(strings_of(heroes[2]["items"], "imdb"), (Texts{"tt1", "tt2", "tt4", "tt5", "tt6"}));
  EXPECT_EQ(json::as_view(heroes[2]["logo"]), "l1");
  // json::write escapes each slash, hence the "\/" in the expected text.
  EXPECT_EQ(json::write(heroes[4]["logo"]).value(), R"("https:\/\/img.example\/3.png")");
  // Unlike a shelf, a hero without any valid title stays in the model and is counted.
  EXPECT_TRUE(heroes[3]["items"].Empty());
  EXPECT_EQ(model.root()["stats"]["heroes"].GetInt(), 5);
}

TEST_F(HomeBuildTest, FetchListTakesSpotlightsThenRowsAndSkipsKnownBasics) {
  // tt1 is the only title with basics in the page. The spotlight has more titles than a hero
  // shows, and the rows share tt2 and tt8 with other places.
  const std::string page = R"({"Basics":[{"IMDbId":"tt1","Title":"Known"}],
      "Spotlights":[{"Items":"tt1,tt2,tt3,tt4,tt5,tt6,tt7"}],
      "List":[{"Id":"A","Value":"tt2,bad,tt8,tt9"},{"Id":"B","Value":"tt8,tt10,tt11"}]})";
  json::Doc model = build(page, 2);
  // The hero takes tt1 to tt5, and tt1 is skipped as known. With a cap of 2, row A adds tt2 and
  // tt8 ("bad" is no id) and row B adds tt8 and tt10. Repeats stay in the request.
  EXPECT_EQ(basics_request_ids(), (Texts{"tt2,tt3,tt4,tt5,tt2,tt8,tt8,tt10"}));
  // Eight ids were asked for but only six are distinct: tt2, tt3, tt4, tt5, tt8 and tt10. With tt1
  // from the page, seven are indexed.
  EXPECT_EQ(model.root()["stats"]["basicsFetched"].GetInt(), 6);
  EXPECT_EQ(model.root()["stats"]["basics"].GetInt(), 7);
  EXPECT_EQ(model.root()["stats"]["upstream"].GetInt(), 1);

  // Starts a new request log, so the next check sees only the next build; the basics reply has to
  // be registered again.
  up.reset();
  quor::test::serve_fake_basics(up);
  Setting three("QUOR_BASICS_MAX", "3");
  model = build(page, 2);
  // The limit cuts the end of the list, so the spotlight titles are served before any row.
  EXPECT_EQ(basics_request_ids(), (Texts{"tt2,tt3,tt4"}));
  EXPECT_EQ(model.root()["stats"]["basicsFetched"].GetInt(), 3);

  up.reset();
  // A limit below zero fetches nothing, which leaves just tt1 from the page.
  Setting none("QUOR_BASICS_MAX", "-1");
  model = build(page, 2);
  EXPECT_TRUE(basics_request_ids().empty());
  EXPECT_EQ(model.root()["stats"]["basics"].GetInt(), 1);
}

TEST_F(HomeBuildTest, UpstreamStatisticIsIntegerDivisionAsWritten) {
  const struct {
    int ids;
    const char* chunk;
    int want;
  } cases[] = {{29, nullptr, 1}, {30, nullptr, 2}, {31, nullptr, 2}, {60, nullptr, 3}, {30, "0", 2}, {30, "10", 4}};
  for (const auto& c : cases) {
    Setting setting("QUOR_BASICS_CHUNK", c.chunk ? std::optional<std::string>(c.chunk) : std::nullopt);
    // The cap of 200 keeps the default of 40 from shortening the list of 60 ids.
    const json::Doc model = build(one_list(ids(1, c.ids)), 200);
    EXPECT_EQ(model.root()["stats"]["upstream"].GetInt(), c.want) << c.ids << " " << (c.chunk ? c.chunk : "-");
  }
}

TEST_F(HomeBuildTest, FeaturedIsTheFirstNonEmptyMovieNowPlayingList) {
  Setting no_fetch("QUOR_BASICS_MAX", "0");
  Setting cap("QUOR_FEATURED_CAP", "3");
  // The empty first list is passed over and the second is used: "x" is no id, the cap of 3 stops
  // before tt10, and the third list is not looked at.
  const json::Doc model = build(R"({"List":[{"Id":"MovieNowPlaying","Value":""},
      {"Id":"MovieNowPlaying","Value":"x,tt7,tt8,tt9,tt10"},{"Id":"MovieNowPlaying","Value":"tt1"}]})");
  EXPECT_EQ(strings_of(model.root()["featured"], "imdb"), (Texts{"tt7", "tt8", "tt9"}));
}

TEST_F(HomeBuildTest, HomePageFailures) {
  // Calls home_build directly, because try_build would replace this reply with a good one.
  up.on("/api/AAA/GetHomePage", {.status = 500, .body = "{}"});
  HomeBuild b = home_build(0, 0);
  EXPECT_FALSE(b.doc);
  EXPECT_EQ(b.message, "dpimdb GetHomePage failed (status 500)");
  EXPECT_FALSE(quor_file_age(home_raw_path(0)));

  // Nothing listens on a free port, so no reply arrives and the status in the message is 0.
  Setting nowhere("QUOR_DPIMDB_URL", "http://127.0.0.1:" + std::to_string(quor::test::free_port()));
  EXPECT_EQ(home_build(0, 0).message, "dpimdb GetHomePage failed (status 0)");
}

// A page that is not JSON is never kept: the build after the upstream recovers asks again.
// A good page is reused until it ages.
TEST_F(HomeBuildTest, RawPageIsKeptOnlyWhenItIsJsonAndReusedUntilItAges) {
  Setting raw_ttl("QUOR_HOME_RAW_TTL", "100");
  up.on("/api/AAA/GetHomePage", {.body = "<html>maintenance</html>"});
  EXPECT_EQ(home_build(3, 0).message, "home page is not valid JSON");
  EXPECT_FALSE(quor_read_file(home_raw_path(3)));
  up.on("/api/AAA/GetHomePage", {.body = one_list("tt1")});
  HomeBuild b = home_build(3, 0);
  ASSERT_TRUE(b.doc) << b.message;
  EXPECT_EQ(b.doc->root()["profile"].GetInt(), 3);
  // Request 0 was the failed attempt; request 1 is the second home page request and carries the
  // profile.
  EXPECT_TRUE(up.requests().at(1).target.find("profileId=3&") != std::string::npos);
  EXPECT_EQ(up.count("/api/AAA/GetHomePage"), 2u);

  // The count stays at 2 because this build reads the raw file.
  ASSERT_TRUE(home_build(3, 0).doc);
  EXPECT_EQ(up.count("/api/AAA/GetHomePage"), 2u);
  // One second past the limit of 100, so the next build asks the upstream again.
  quor::test::set_age(home_raw_path(3), 101);
  ASSERT_TRUE(home_build(3, 0).doc);
  EXPECT_EQ(up.count("/api/AAA/GetHomePage"), 3u);
}

}  // namespace quor::api
