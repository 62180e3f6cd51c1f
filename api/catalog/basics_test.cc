/*
 * Tests the basics fetch at two levels. The plain tests call the splitting, chunk size and worker
 * count helpers directly, while the fixture tests run whole fetches against a scripted upstream
 * server and a cache directory. A fixture test first scripts the replies and settings, then
 * fetches, then compares the returned ids and warning with the requests the server saw and the
 * chunk files on disk. Settings are objects that live for a scope, so a fetch has to run while its
 * setting object is still alive.
 */
#include "api/catalog/basics.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "api/core/cache.h"
#include "tests/support/catalog_fixture.h"
#include "tests/support/route_server.h"

namespace quor::api {

namespace json = quor::json;
using quor::test::CatalogTest;
using quor::test::Setting;
using quor::test::UpstreamAnswer;
using quor::test::UpstreamRequest;
using Texts = std::vector<std::string>;

namespace {

// A count of 3 gives "tt1,tt2,tt3", and 0 gives an empty text.
std::string numbered_ids(int count) {
  std::string ids;
  for (int i = 1; i <= count; ++i) ids += (i > 1 ? "," : "") + std::string("tt") + std::to_string(i);
  return ids;
}

// An entry without a string id shows up as "?", so one that slipped through would break the
// comparison instead of vanishing from it.
Texts ids_of(const json::Doc& doc) {
  Texts ids;
  for (const json::Value& b : doc.root().GetArray()) ids.emplace_back(basics_id(b).value_or("?"));
  return ids;
}

// The "ids" parameter of a basics request.
std::string ids_param(const UpstreamRequest& r) {
  // The 4 skips over "ids=", which has to be present. When no '&' follows, the length is larger
  // than what is left and substr stops at the end of the query.
  const auto start = r.query.find("ids=") + 4;
  return r.query.substr(start, r.query.find('&', start) - start);
}

}  // namespace

// Spaces stay part of an item and "x" is not rejected, since the split only looks at commas. With
// size 1, "tt1,,tt2," gives two chunks: the empty items neither make a chunk nor use up a place in
// one.
TEST(BasicsChunks, SplitAtCommasSkippingEmptyItemsWithoutTrimming) {
  const struct {
    const char* ids;
    int size;
    Texts want;
  } cases[] = {
      {",,,", 30, {}},
      {"", 30, {}},
      {"tt1,,tt2,", 1, {"tt1", "tt2"}},
      {"tt1,tt2,tt3,tt4,tt5", 2, {"tt1,tt2", "tt3,tt4", "tt5"}},
      {" tt1 ,x,,tt3", 30, {" tt1 ,x,tt3"}},
  };
  for (const auto& c : cases) EXPECT_EQ(basics_split(c.ids, c.size), c.want) << c.ids;

  // 61 ids at 30 per chunk make 30 + 30 + 1, so the second chunk starts at tt31 and the third
  // holds tt61 alone.
  const Texts chunks = basics_split(numbered_ids(61), 30);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_TRUE(chunks[0].starts_with("tt1,tt2,"));
  EXPECT_TRUE(chunks[1].starts_with("tt31,"));
  EXPECT_EQ(chunks[2], "tt61");
}

// A positive request wins over the setting (40 over 12). A size out of range falls back to 30 and
// not to the nearest limit, so 251 and 300 both give 30.
TEST(BasicsChunks, SizesAndWorkerCountsAreClamped) {
  const struct {
    const char* setting;
    int requested;
    int want;
  } sizes[] = {{"0", 0, 30},   {"300", 0, 30},  {"250", 0, 250}, {"12", 0, 12},
               {"12", 40, 40}, {"12", 251, 30}, {"x", -3, 30}};
  for (const auto& c : sizes) {
    Setting chunk("QUOR_BASICS_CHUNK", c.setting);
    EXPECT_EQ(basics_chunk_size(c.requested), c.want) << c.setting << " " << c.requested;
  }
  // Unlike chunk sizes, numbers out of range go to the nearest limit here: 0 and -1 give 1, 20
  // gives 8. An empty setting means 4, and 3 chunks never get more than 3 workers.
  const struct {
    const char* setting;
    int chunks;
    int want;
  } workers[] = {{"0", 10, 1}, {"20", 10, 8}, {"4", 3, 3}, {"4", 10, 4}, {"", 10, 4}, {"-1", 10, 1}};
  for (const auto& c : workers) {
    Setting parallel("QUOR_PARALLEL", c.setting);
    EXPECT_EQ(basics_workers(c.chunks), c.want) << c.setting << " " << c.chunks;
  }
}

class BasicsFetch : public CatalogTest {
 protected:
  std::size_t basics_requests() const { return up.count("/api/AAA/GetMovieBasics"); }
  // The tests count requests on the basis of the defaults, such as 30 ids per chunk and one retry,
  // so values from the surrounding environment must not reach them. A setting local to a test body
  // is destroyed before these members are.
  Setting ttl{"QUOR_BASICS_TTL", std::nullopt};
  Setting chunk{"QUOR_BASICS_CHUNK", std::nullopt};
  Setting retry{"QUOR_BASICS_RETRY", std::nullopt};
  Setting parallel{"QUOR_PARALLEL", std::nullopt};
};

TEST_F(BasicsFetch, SixtyOneIdsRunAsThreeChunksOnThreeWorkersInTheirOrder) {
  std::atomic<int> running{0}, peak{0};
  up.on_call("/api/AAA/GetMovieBasics", [&](const UpstreamRequest& r) {
    const int now = ++running;
    // Raises `peak` to `now` when that is higher. A failed exchange reloads `seen` with the
    // current peak, so the loop ends once the value is stored or another thread has stored one at
    // least as high.
    for (int seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {
    }
    // Holds each request open so that the others can arrive meanwhile; with instant replies the
    // first could be finished before the third began, and the peak would stay below 3.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    --running;
    return UpstreamAnswer{.body = quor::test::fake_basics_reply(r.query)};
  });
  const CardsBasics got = cards_basics(numbered_ids(61));
  EXPECT_EQ(got.message, "");
  ASSERT_EQ(got.doc.root().Size(), 61u);
  EXPECT_EQ(ids_of(got.doc).front(), "tt1");
  EXPECT_EQ(ids_of(got.doc).back(), "tt61");
  EXPECT_EQ(basics_requests(), 3u);
  EXPECT_EQ(peak, 3);  // all three chunks were in flight at once
  // Parallel chunks reach the server in no fixed order, so each target is checked only for its
  // start and its end.
  for (const auto& r : up.requests()) {
    EXPECT_TRUE(r.target.starts_with("/api/AAA/GetMovieBasics?ids=tt")) << r.target;
    EXPECT_TRUE(r.target.ends_with("&read=true&getKeys=false&ignoreNew=false&update=false")) << r.target;
  }
}

TEST_F(BasicsFetch, ChunkRepliesAreCachedUnderTheHashOfTheirIds) {
  quor::test::serve_fake_basics(up);
  // Two ids per chunk turn the three ids into "tt1,tt2" and "tt3", hence two requests and two
  // files.
  Setting size("QUOR_BASICS_CHUNK", "2");
  EXPECT_EQ(cards_basics("tt1,tt2,tt3").doc.root().Size(), 3u);
  const std::string file = cache_file("basics-" + quor_hash_hex("tt1,tt2") + ".json");
  EXPECT_EQ(*quor::test::unsealed(file), quor::test::fake_basics_reply("ids=tt1,tt2"));
  EXPECT_TRUE(quor_file_age(cache_file("basics-" + quor_hash_hex("tt3") + ".json")));

  const CardsBasics again = cards_basics("tt1,tt2,tt3");
  EXPECT_EQ(ids_of(again.doc), (Texts{"tt1", "tt2", "tt3"}));
  EXPECT_EQ(basics_requests(), 2u);  // the second call came from the files

  // Only the file of "tt1,tt2" is made older than the limit. The next call asks for exactly that
  // text, so it looks at the same file and has to go upstream again.
  quor::test::set_age(file, BASICS_TTL_DEFAULT + 5);
  cards_basics("tt1,tt2");
  EXPECT_EQ(basics_requests(), 3u);  // aged out
}

TEST_F(BasicsFetch, TtlZeroNeitherReadsNorWritesChunkFiles) {
  quor::test::serve_fake_basics(up);
  Setting off("QUOR_BASICS_TTL", "0");
  const std::string file = cache_file("basics-" + quor_hash_hex("tt1") + ".json");
  // The planted title differs from the one the fake upstream gives, so a read of the file would
  // show in the result and a write would change the file's text.
  ASSERT_EQ(quor_write_file_atomic(file, R"([{"imDbId":"tt1","title":"from the file"}])"), 0);
  const CardsBasics got = cards_basics("tt1");
  EXPECT_EQ(basics_requests(), 1u);
  EXPECT_EQ(json::as_view(got.doc.root()[0]["title"]), "Title tt1");
  EXPECT_EQ(*quor::test::unsealed(file), R"([{"imDbId":"tt1","title":"from the file"}])");
  EXPECT_EQ(std::filesystem::directory_iterator(cache_dir())->path(), file);  // nothing else written
}

TEST_F(BasicsFetch, ServerErrorsAreRetriedAtOnceThenTheChunkIsMissing) {
  // With one id per chunk, a failing request costs one title and the neighbours still come back.
  Setting size("QUOR_BASICS_CHUNK", "1");
  quor::test::serve_fake_basics(up);
  up.on("/api/AAA/GetMovieBasics?ids=tt2&read=true&getKeys=false&ignoreNew=false&update=false", {.status = 503}, 3);
  const CardsBasics got = cards_basics("tt1,tt2,tt3");
  EXPECT_EQ(ids_of(got.doc), (Texts{"tt1", "tt3"}));
  EXPECT_EQ(got.message, "some card details are missing (dpimdb http 503)");
  std::size_t tt2 = 0;
  for (const auto& r : up.requests()) tt2 += ids_param(r) == "tt2";
  EXPECT_EQ(tt2, 2u);  // one retry by default
}

// Attempts are one more than the clamped setting: 9 becomes 3 retries and 4 requests, -2 becomes
// none and 1 request.
TEST_F(BasicsFetch, RetrySettingIsClampedToZeroToThree) {
  const struct {
    const char* setting;
    std::size_t attempts;
  } cases[] = {{"9", 4}, {"-2", 1}, {"2", 3}};
  for (const auto& c : cases) {
    // The request count has to start afresh for each case. The same id can be used again because a
    // failed chunk leaves no cache file that would answer it.
    up.reset();
    up.set_default({.status = 502});
    Setting setting("QUOR_BASICS_RETRY", c.setting);
    EXPECT_EQ(cards_basics("tt1").message, "some card details are missing (dpimdb http 502)");
    EXPECT_EQ(basics_requests(), c.attempts) << c.setting;
  }
}

// The 404 fails on its status although its body is an array; the other two arrive with status 200
// and fail on their content. One request each shows that only 5xx replies are tried again.
TEST_F(BasicsFetch, OtherFailuresAreNotRetried) {
  const struct {
    UpstreamAnswer answer;
    const char* message;
  } cases[] = {
      {{.status = 404, .body = "[]"}, "some card details are missing (dpimdb http 404)"},
      {{.body = R"({"imDbId":"tt1"})"}, "some card details are missing (dpimdb http 200)"},
      {{.body = "not json"}, "some card details are missing (dpimdb http 200)"},
  };
  for (const auto& c : cases) {
    up.reset();
    up.set_default(c.answer);
    const CardsBasics got = cards_basics("tt1");
    EXPECT_EQ(got.message, c.message);
    EXPECT_EQ(got.doc.root().Size(), 0u);
    EXPECT_EQ(basics_requests(), 1u);
  }
}

// A 200 that holds no record is no basics reply: it is not kept (else a page would show
// no cards for the cache's six hours), not taken from a file, and the cards are missing.
TEST_F(BasicsFetch, RepliesWithoutARecordAreNeitherKeptNorRead) {
  const std::string file = cache_file("basics-" + quor_hash_hex("tt1") + ".json");
  for (const char* body : {"[1]", "[]", R"([{"x":1}])", R"([{"imDbId":""}])", R"(["tt1"])"}) {
    up.reset();
    up.set_default({.body = body});
    const CardsBasics got = cards_basics("tt1");
    EXPECT_EQ(got.message, "some card details are missing (dpimdb http 200)") << body;
    EXPECT_EQ(got.doc.root().Size(), 0u) << body;
    EXPECT_FALSE(std::filesystem::exists(file)) << body;
    ASSERT_EQ(quor_write_file_atomic(file, body), 0);  // as an older build kept it
    // Upstream now has a good record, so getting tt1 without a warning proves that the planted
    // file was passed over.
    quor::test::serve_fake_basics(up);
    const CardsBasics again = cards_basics("tt1");
    EXPECT_EQ(ids_of(again.doc), Texts{"tt1"}) << body;
    EXPECT_EQ(again.message, "") << body;
    // The second fetch may have stored its good reply here, which would answer the next body's
    // first fetch and hide the warning expected there.
    std::filesystem::remove(file);
  }
}

// The watches live on the thread that builds an answer: each is told of missing cards.
TEST_F(BasicsFetch, WatchesHearOfMissingCards) {
  up.set_default({.status = 503});
  const BasicsWatch outer;
  {
    const BasicsWatch inner;
    cards_basics("tt1");
    EXPECT_EQ(inner.missing(), "some card details are missing (dpimdb http 503)");
  }
  // The outer watch was told at the same time as the inner one, so it keeps the warning after the
  // inner one is gone.
  EXPECT_EQ(outer.missing(), "some card details are missing (dpimdb http 503)");
  quor::test::serve_fake_basics(up);
  // A watch starts empty and hears only of fetches made while it lives, so the earlier failure
  // does not reach this one.
  const BasicsWatch later;
  cards_basics("tt2");
  EXPECT_EQ(later.missing(), "");
}

// Without any reply the chunk's status stays 0, and the warning then leaves out the bracketed
// part.
TEST_F(BasicsFetch, NoReplyAtAllGivesTheMessageWithoutAStatus) {
  Setting nowhere("QUOR_DPIMDB_URL", "http://127.0.0.1:" + std::to_string(quor::test::free_port()));
  const CardsBasics got = cards_basics("tt1,tt2");
  EXPECT_EQ(got.message, "some card details are missing");
  EXPECT_TRUE(got.doc.root().IsArray());
}

// A null "imDbId" gives way to "IMDbId" (tt2), but the number 5 does not, so tt3 is dropped. Ids
// are not matched against those asked for: tt2 and tt5 are kept although only tt1 was requested.
// Dropped items give no warning while a record remains.
TEST_F(BasicsFetch, OnlyObjectsWithAStringIdAreKept) {
  up.set_default({.body = R"([{"IMDbId":"tt1"},{"imDbId":null,"IMDbId":"tt2"},{"imDbId":5,"IMDbId":"tt3"},
      {"title":"no id"},"tt4",[],{"imDbId":"tt5","extra":{"a":[1,2]}}])"});
  const CardsBasics got = cards_basics("tt1");
  EXPECT_EQ(ids_of(got.doc), (Texts{"tt1", "tt2", "tt5"}));
  EXPECT_EQ(json::write(got.doc.root()[2]).value(), R"({"imDbId":"tt5","extra":{"a":[1,2]}})");
  EXPECT_EQ(got.message, "");
}

// Escaping '&' and '=' keeps the odd item inside the "ids" value, while the commas between items
// stay as they are.
TEST_F(BasicsFetch, OddItemsCannotAddParametersToTheRequest) {
  quor::test::serve_fake_basics(up);
  const CardsBasics got = cards_basics("tt1,tt2&update=true, tt3");
  ASSERT_EQ(up.requests().size(), 1u);
  EXPECT_EQ(up.requests()[0].target,
            "/api/AAA/GetMovieBasics?ids=tt1,tt2%26update%3Dtrue,%20tt3"
            "&read=true&getKeys=false&ignoreNew=false&update=false");
  EXPECT_EQ(ids_of(got.doc), Texts{"tt1"});
  // The chunk file is still named by the ids text as given.
  EXPECT_TRUE(quor_file_age(cache_file("basics-" + quor_hash_hex("tt1,tt2&update=true, tt3") + ".json")));
}

// Every item is empty, so there are no chunks: nothing to request, and nothing that could fail and
// cause a warning.
TEST_F(BasicsFetch, CommasOnlyMakeNoRequest) {
  for (const char* ids : {"", ",,,"}) {
    const CardsBasics got = cards_basics(ids);
    EXPECT_TRUE(got.doc.root().IsArray());
    EXPECT_EQ(got.doc.root().Size(), 0u);
    EXPECT_EQ(got.message, "");
  }
  EXPECT_EQ(basics_requests(), 0u);
}

// Size 2 gives the chunks "tt1,tt2", "tt1,tt2" and "tt3", so two distinct requests fill five
// places. The run with the cache off shows that the sharing does not depend on chunk files, and it
// leaves none behind for the second run.
TEST_F(BasicsFetch, RepeatedChunkIsFetchedOnceAndAppearsTwice) {
  quor::test::serve_fake_basics(up);
  for (const char* ttl : {"0", "600"}) {
    up.reset();
    quor::test::serve_fake_basics(up);
    Setting cache("QUOR_BASICS_TTL", ttl);
    const CardsBasics got = cards_basics_n("tt1,tt2,tt1,tt2,tt3", 2);
    EXPECT_EQ(ids_of(got.doc), (Texts{"tt1", "tt2", "tt1", "tt2", "tt3"})) << ttl;
    EXPECT_EQ(basics_requests(), 2u) << ttl;
  }
}

}  // namespace quor::api
