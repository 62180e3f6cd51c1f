// /title through dravel-server: a movie and a series model, the season asked for (0 is
// the specials), a refused id that never reaches upstream, an unknown title and a failing
// catalogue service, the cards' basics fetched as an array whatever their number, and a
// damaged kept reply asked for again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/json.h"
#include "tests/support/catalog_fixture.h"
#include "tests/support/route_server.h"

namespace json = quor::json;

namespace {

// The fixture hands this value to the server as QUOR_PASSWORD and get() sends it in the
// X-Quor-Password header, so both sides must keep using the same constant.
constexpr const char* PASSWORD = "title pass";
const std::vector<std::pair<std::string, std::string>> SIGNED_IN = {{"X-Quor-Password", PASSWORD}};

// The collection lists the movie's own id next to an eight-digit one, and the related id differs
// from both, so the cards' request can be checked for order and for ids passed on unchanged.
constexpr const char* MOVIE = R"({"imDbId":"tt0100001","title":"Harbour Lights","titleType":"movie",
  "genres":"Drama,Crime","imDbRating":7.4,"relatedIMDbIds":["tt0100002"],
  "collection":{"name":"Lights","imDbs":["tt10000001","tt0100001"]},
  "casts":[{"name":"Ann Lee","characterOrRole":"Director","idOrName":"nm0000001"}]})";

// The seasons stand out of order (2, 0, 1), so a default of season 1 can come neither from taking
// the first listed nor from taking the lowest number.
constexpr const char* SERIES = R"({"imDbId":"tt0200001","title":"Night Shift","titleType":"tvSeries","isTVShow":true,
  "startYear":2019,"seasons":[{"season":2,"episodes":[{"episodeIndex":1,"title":"Back"}]},
  {"season":0,"episodes":[{"episodeIndex":1,"title":"Special"}]},{"season":1,"episodes":[{"episodeIndex":1,"title":"Pilot"}]}]})";

// Each test gets a fresh fixture, so the request counts and the cache directory start empty.
// Member order matters: the server's settings read dir.path() and up.url(), so dir and up must be
// declared before server, and they outlive it because members are destroyed in reverse order.
class TitleRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "cache");
    std::filesystem::create_directories(dir / "data");
    up.on("/api/AAA/GetMovieDetails?ids=tt0100001", {.body = MOVIE});
    up.on("/api/AAA/GetMovieDetails?ids=tt0200001", {.body = SERIES});
    // The entry without a query answers the ids that no fuller entry names; the two titles above
    // still get their own replies.
    up.on("/api/AAA/GetMovieDetails", {.status = 404, .body = R"({"message":"no such title"})"});
    quor::test::serve_fake_basics(up);
  }

  quor::test::HttpResult get(const std::string& target) {
    return quor::test::http_request(server.port(), "GET", target, SIGNED_IN);
  }
  // A wrong status or unreadable body is recorded as a failure without ending the test; the caller
  // then gets an empty document.
  json::Doc model(const std::string& target) {
    const auto reply = get(target);
    EXPECT_EQ(reply.status, 200) << reply.body;
    auto doc = json::Doc::parse(reply.body);
    EXPECT_TRUE(doc) << reply.body;
    return doc ? std::move(*doc) : json::Doc();
  }

  quor::test::TempDir dir{"quor-title-route"};
  quor::test::UpstreamServer up;
  quor::test::RouteServer server{
      QUOR_BIN_DIR "/dravel-server",
      QUOR_BIN_DIR "/api",
      {"SERVER_ROUTE_PREFIX=/", "SERVER_QUERY_STRING=raw", "QUOR_AUTH=password",
       std::string("QUOR_PASSWORD=") + PASSWORD, "QUOR_CACHE_DIR=" + dir.path() + "/cache",
       "QUOR_DATA_DIR=" + dir.path() + "/data", "QUOR_DPIMDB_URL=" + up.url(), "no_proxy=127.0.0.1"}};
};

TEST_F(TitleRoute, MovieModelWithCardsFromTheBasicsFetch) {
  const json::Doc m = model("/title?id=tt0100001");
  const json::Value& root = m.root();
  EXPECT_EQ(json::as_view(root["title"]), "Harbour Lights");
  EXPECT_EQ(json::as_view(root["country"]), "US");
  // The catalogue rates out of ten and the model holds a fraction of one: 7.4 becomes 0.74.
  EXPECT_DOUBLE_EQ(root["ratings"]["imdb"].GetDouble(), 0.74);
  EXPECT_EQ(json::write(root["genreList"]).value(), R"(["Drama","Crime"])");
  ASSERT_EQ(root["similar"].Size(), 1u);
  EXPECT_EQ(json::as_view(root["similar"][0]["title"]), "Title tt0100002");
  // The movie's own id stays in its collection, hence two items, while the similar shelf has just
  // the one related title.
  ASSERT_EQ(root["collection"]["items"].Size(), 2u);
  EXPECT_EQ(json::as_view(root["collection"]["items"][0]["title"]), "Title tt10000001");
  EXPECT_FALSE(root.HasMember("seasons"));

  // One detail request; the cards came from GetMovieBasics, the ids unchanged.
  EXPECT_EQ(up.count("/api/AAA/GetMovieDetails"), 1u);
  bool asked = false;
  for (const auto& r : up.requests())
    if (r.path == "/api/AAA/GetMovieBasics") asked = r.query.starts_with("ids=tt0100002,tt10000001,tt0100001&");
  EXPECT_TRUE(asked);

  // The second answer comes from the cache file, without a new detail request.
  const json::Doc again = model("/title?id=tt0100001");
  EXPECT_EQ(json::write(again.root()), json::write(root));
  EXPECT_EQ(up.count("/api/AAA/GetMovieDetails"), 1u);
}

TEST_F(TitleRoute, SeriesSeasonFromTheQuery) {
  // Season 0 is a real choice, not a missing value. A season the series lacks (7), a negative one
  // and a non-number all fall back to season 1, as does an absent parameter.
  const struct {
    const char* query;
    int season;
    const char* first_episode;
  } cases[] = {{"", 1, "1. Pilot"},          {"&season=0", 0, "1. Special"}, {"&season=2", 2, "1. Back"},
               {"&season=7", 1, "1. Pilot"}, {"&season=-1", 1, "1. Pilot"},  {"&season=x", 1, "1. Pilot"}};
  for (const auto& c : cases) {
    const json::Doc m = model(std::string("/title?id=tt0200001") + c.query);
    const json::Value& root = m.root();
    EXPECT_EQ(root["season"].GetInt(), c.season) << c.query;
    EXPECT_EQ(root["seasonCount"].GetInt(), 3);
    // The season is looked up by its number, so the check does not depend on the order in which
    // the model lists seasons.
    for (const json::Value& s : root["seasons"].GetArray()) {
      if (s["season"].GetInt() == c.season) {
        EXPECT_EQ(json::as_view(s["episodes"][0]["label"]), c.first_episode) << c.query;
      }
    }
    // The series has a start year and no end year, so the range stays open after the dash.
    EXPECT_EQ(json::as_view(root["yearRange"]), "2019 \u2013");
  }
}

TEST_F(TitleRoute, BadIdIsRefusedBeforeAnyUpstreamRequest) {
  // The fourth id decodes to "tt1&ids=tt2", which would add a second parameter if it were pasted
  // into the catalogue's query. The others are a missing id, an empty one, a person's id, one with
  // a trailing space and one with twelve digits.
  for (const char* target : {"/title", "/title?id=", "/title?id=nm0000001", "/title?id=tt1%26ids=tt2",
                             "/title?id=tt0100001%20", "/title?id=tt123456789012"}) {
    const auto reply = get(target);
    EXPECT_EQ(reply.status, 400) << target;
    EXPECT_EQ(reply.body,
              R"j({"ok":false,"error":"bad_request","message":"id must be an IMDb title id (tt followed by digits)"})j")
        << target;
  }
  EXPECT_TRUE(up.requests().empty());
}

TEST_F(TitleRoute, UnknownTitleAndFailingService) {
  // This id falls to the catch-all entry, whose 404 means the title does not exist; other failures
  // of the catalogue become a 502.
  const auto unknown = get("/title?id=tt0999999");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body, R"({"ok":false,"error":"not_found","message":"no title with the id tt0999999"})");

  up.on("/api/AAA/GetMovieDetails?ids=tt0100003", {.status = 503, .body = "busy"});
  const auto failing = get("/title?id=tt0100003");
  EXPECT_EQ(failing.status, 502);
  EXPECT_EQ(
      failing.body,
      R"j({"ok":false,"error":"upstream","message":"the catalogue service did not give the title (status 503)"})j");
  // A 200 whose body is not JSON counts as a failure of the service too.
  up.on("/api/AAA/GetMovieDetails?ids=tt0100004", {.body = "<html>"});
  EXPECT_EQ(get("/title?id=tt0100004").status, 502);
  EXPECT_EQ(get("/title?id=tt0100003").status, 502);                  // a failure is not cached
  // Two page requests for this id, each asking the catalogue twice, make four.
  EXPECT_EQ(up.count("/api/AAA/GetMovieDetails?ids=tt0100003"), 4u);  // each 503 was asked once more
}

// A kept catalogue reply that does not verify (cut short, grown, a bit flipped, not sealed)
// is never answered from: the catalogue is asked again and the title is answered whole.
TEST_F(TitleRoute, DamagedKeptReplyIsAskedForAgain) {
  const std::string first = get("/title?id=tt0100001").body;
  // The kept file is named after a hash of the catalogue path with its query, so a change to that
  // request also changes the name needed here.
  const std::string kept =
      dir.path() + "/cache/detail-" + quor_hash_hex("/api/AAA/GetMovieDetails?ids=tt0100001") + ".json";
  // Proves that this is the file the route wrote; without it the loop could damage a file nobody
  // reads.
  ASSERT_EQ(quor::test::unsealed(kept), MOVIE);
  for (const auto& d : quor::test::damaged_files(MOVIE)) {
    std::ofstream(kept, std::ios::binary | std::ios::trunc) << d.text;
    // Counted anew in each round, since every earlier damaged file has already added one request.
    const std::size_t asked = up.count("/api/AAA/GetMovieDetails");
    EXPECT_EQ(get("/title?id=tt0100001").body, first) << d.what;
    EXPECT_EQ(up.count("/api/AAA/GetMovieDetails"), asked + 1) << d.what;
    // The good reply must also replace the damaged file, or each later request would go to the
    // catalogue again.
    EXPECT_EQ(quor::test::unsealed(kept), MOVIE) << d.what;
  }
}

TEST_F(TitleRoute, RefusedWithoutThePassword) {
  // Calls http_request directly because get() would add the password header.
  const auto reply = quor::test::http_request(server.port(), "GET", "/title?id=tt0100001");
  EXPECT_EQ(reply.status, 401);
  EXPECT_TRUE(up.requests().empty());
}

}  // namespace
