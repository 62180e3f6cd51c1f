/*
 * Checks the life of a stored home model and the assembly of the final answer. The HomeModelFile
 * tests plant a file of a chosen age and content, set what the fake upstream answers, and then
 * look at the text returned, the status and what is left on disk. The HomeAnswer tests use neither
 * files nor upstream: they join the pieces of an answer and compare tags. With the fixture's TTL
 * of 100 seconds a model is fresh up to 100, served stale up to 200, and built anew beyond that.
 */
#include "api/catalog/home.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "api/catalog/home_answer.h"
#include "api/catalog/home_build.h"
#include "api/core/cache.h"
#include "tests/support/catalog_fixture.h"

namespace quor::api {

namespace json = quor::json;
using quor::test::CatalogTest;
using quor::test::Setting;

namespace {

// The "stored" member tells this text from a built model, and the two empty arrays give it the
// shape that a kept model needs.
constexpr const char* STORED = R"({"ok":true,"heroes":[],"shelves":[],"stored":1})";

}  // namespace

// The fake page has a single list of two titles, which is where the two cards expected of a built
// shelf come from.
class HomeModelFile : public CatalogTest {
 protected:
  void SetUp() override {
    CatalogTest::SetUp();
    quor::test::serve_fake_basics(up);
    up.on("/api/AAA/GetHomePage", {.body = R"({"List":[{"Id":"NewToDRAVE","Value":"tt1,tt2"}]})"});
  }
  // Returns void because ASSERT_EQ can only leave a function that does. The age is set after the
  // write, which would otherwise give the file a new timestamp.
  void store(const std::string& text, long long age) {
    ASSERT_EQ(quor_write_file_atomic(home_model_path(0), text), 0);
    quor::test::set_age(home_model_path(0), age);
  }
  std::size_t page_requests() const { return up.count("/api/AAA/GetHomePage"); }

  Setting ttl{"QUOR_HOME_TTL", "100"};
};

TEST_F(HomeModelFile, IsNamedByProfileOnly) {
  EXPECT_EQ(home_model_path(4), cache_dir() + "/home-v1-4.json");
  // The cap is part of the name, so models built with different caps do not overwrite each other.
  EXPECT_EQ(home_model_path(4, 12), cache_dir() + "/home-v1-4-cap12.json");
  EXPECT_EQ(home_raw_path(4), cache_dir() + "/homepage-4.json");
}

TEST_F(HomeModelFile, WithoutAFileTheModelIsBuiltStoredAndReturned) {
  const HomeModel got = home_model(0, 0);
  ASSERT_TRUE(got.doc) << got.message;
  EXPECT_FALSE(got.status.found);
  EXPECT_FALSE(got.status.stale);
  // An age of 0 would mean a file just written, so -1 marks that there was none.
  EXPECT_EQ(got.status.age, -1);
  EXPECT_EQ(json::write(got.doc->root()).value(), *quor::test::unsealed(home_model_path(0)));
  EXPECT_EQ(got.doc->root()["shelves"][0]["items"].Size(), 2u);
}

// Each limit belongs to the earlier state: 100 is still fresh and 200 is still served. At 250 the
// file counts as found and its age is reported, but the answer is a new build, so stale is false
// and stored is empty.
TEST_F(HomeModelFile, StatesByAge) {
  const struct {
    long long age;
    bool served;
    bool stale;
  } cases[] = {{10, true, false}, {100, true, false}, {150, true, true}, {200, true, true}, {250, false, false}};
  for (const auto& c : cases) {
    store(STORED, c.age);
    const HomeModelText got = home_model_text(0, 0);
    ASSERT_TRUE(got.ok()) << got.message;
    EXPECT_TRUE(got.status.found) << c.age;
    EXPECT_EQ(got.status.stale, c.stale) << c.age;
    EXPECT_NEAR(static_cast<double>(got.status.age), static_cast<double>(c.age), 2) << c.age;
    EXPECT_EQ(got.text() == STORED, c.served) << c.age;
    EXPECT_EQ(got.stored.has_value(), c.served) << c.age;
  }
  EXPECT_EQ(page_requests(), 1u);  // only the expired file was rebuilt
  EXPECT_NE(*quor::test::unsealed(home_model_path(0)), STORED);
}

// The age of 900 lies between 600 and twice 600, so the file is served stale. Under the fixture's
// TTL of 100 it would have expired and a new build would be returned.
TEST_F(HomeModelFile, NonPositiveTtlMeans600Seconds) {
  Setting zero("QUOR_HOME_TTL", "0");
  store(STORED, 900);
  const HomeModelText got = home_model_text(0, 0);
  EXPECT_EQ(got.text(), STORED);
  EXPECT_TRUE(got.status.stale);
}

// A kept file that is JSON but not a home model (a {"ok":true}) is rebuilt, never served
// as a page without shelves.
TEST_F(HomeModelFile, AFileOfTheWrongShapeIsRebuilt) {
  for (const char* kept : {R"({"ok":true})", R"({"ok":false,"heroes":[],"shelves":[]})", R"([1])",
                           R"({"ok":true,"heroes":{},"shelves":[]})"}) {
    store(kept, 5);
    const HomeModel got = home_model(0, 0);
    ASSERT_TRUE(got.doc) << kept;
    EXPECT_FALSE(got.status.found) << kept;
    // None of the kept texts has "generated", so a string there shows a new build.
    EXPECT_TRUE(got.doc->root()["generated"].IsString()) << kept;
  }
}

// At 5 seconds the file is fresh by age, so only its broken JSON can cause the build.
TEST_F(HomeModelFile, AFileThatDoesNotParseIsRebuilt) {
  store(R"({"ok":true,)", 5);
  const HomeModel got = home_model(0, 0);
  ASSERT_TRUE(got.doc);
  EXPECT_FALSE(got.status.found);
  EXPECT_TRUE(got.doc->root()["generated"].IsString());
}

// A model file cut short, grown, damaged or not sealed is removed and built again; with
// the upstream down it is not served either, not even as a stale model.
TEST_F(HomeModelFile, ADamagedFileIsRemovedAndRebuiltNeverServed) {
  const quor::test::UpstreamAnswer page{.body = R"({"List":[{"Id":"NewToDRAVE","Value":"tt1,tt2"}]})"};
  const quor::test::UpstreamAnswer down{.status = 503};
  for (const auto& d : quor::test::damaged_files(STORED)) {
    for (const bool upstream_down : {false, true}) {
      up.on("/api/AAA/GetHomePage", upstream_down ? down : page);
      // The page kept by an earlier round has to go: homepage_raw would return it while fresh, and
      // fall back on it when the upstream fails, so the build would succeed with the upstream
      // down.
      std::filesystem::remove(home_raw_path(0));
      // Written directly, since the text is already the complete file with its damage.
      std::ofstream(home_model_path(0), std::ios::binary | std::ios::trunc) << d.text;
      quor::test::set_age(home_model_path(0), 500);  // expired: served stale when whole
      const HomeModelText got = home_model_text(0, 0);
      EXPECT_FALSE(got.status.found) << d.what;
      EXPECT_FALSE(got.stored) << d.what;
      EXPECT_EQ(got.ok(), !upstream_down) << d.what;
      EXPECT_EQ(got.text().find("\"stored\""), std::string_view::npos) << d.what;
      // With the upstream down nothing is built to take the file's place, so its absence shows
      // that it was removed.
      EXPECT_EQ(std::filesystem::exists(home_model_path(0)), !upstream_down) << d.what;
      if (!upstream_down) {
        EXPECT_EQ(quor::test::unsealed(home_model_path(0)), got.text()) << d.what;
      }
    }
  }
}

// An expired model is still better than none while the upstream is down: it is served,
// marked stale, and stays in place.
TEST_F(HomeModelFile, FailedBuildOfAnExpiredFileServesItStale) {
  // An age of 500 is past twice the TTL, so a build is tried first and the kept file is only the
  // fallback.
  store(STORED, 500);
  up.on("/api/AAA/GetHomePage", {.status = 503});
  const HomeModel got = home_model(0, 0);
  ASSERT_TRUE(got.doc);
  EXPECT_EQ(json::write(got.doc->root()), STORED);
  EXPECT_TRUE(got.status.found);
  EXPECT_TRUE(got.status.stale);
  EXPECT_EQ(*quor::test::unsealed(home_model_path(0)), STORED);
}

TEST_F(HomeModelFile, FailedBuildWithoutAFileGivesItsMessage) {
  up.on("/api/AAA/GetHomePage", {.status = 503});
  const HomeModel got = home_model(0, 0);
  EXPECT_FALSE(got.doc);
  EXPECT_FALSE(got.status.found);
  // homepage_raw composes this message; the part in brackets comes from quor_http_failure.
  EXPECT_EQ(got.message, "dpimdb GetHomePage failed (status 503)");
}

TEST_F(HomeModelFile, RebuildReplacesTheFile) {
  store(STORED, 150);
  HomeRebuild rebuilt = home_rebuild(0, 5);
  EXPECT_TRUE(rebuilt.ok) << rebuilt.message;
  const auto doc = json::Doc::parse(*quor::test::unsealed(home_model_path(0, 5)));  // the file of cap 5
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->root()["stats"]["dravequor"].GetInt(), 2);
  EXPECT_LT(*quor_file_age(home_model_path(0, 5)), 5);

  // The first rebuild kept its raw page, which is still fresh and would let the second rebuild
  // succeed without asking upstream.
  std::filesystem::remove(home_raw_path(0));
  // homepage_raw returns a body that is not JSON without keeping it; homepage_doc then fails to
  // parse it and sets the message expected below.
  up.on("/api/AAA/GetHomePage", {.body = "nope"});
  rebuilt = home_rebuild(0, 5);
  EXPECT_FALSE(rebuilt.ok);
  EXPECT_EQ(rebuilt.message, "home page is not valid JSON");
}

TEST_F(HomeModelFile, RebuildReportsAModelFileThatCannotBeWritten) {
  // A directory stands at the model's path, and a file cannot be renamed over it. The entry inside
  // keeps it from being an empty directory.
  std::filesystem::create_directories(home_model_path(0) + "/in-the-way");
  const HomeRebuild rebuilt = home_rebuild(0, 0);
  EXPECT_FALSE(rebuilt.ok);
  EXPECT_EQ(rebuilt.message, "could not write the model file");
  // Serving still answers the new model.
  EXPECT_TRUE(home_model(0, 0).doc);
}

// The new member goes in before the last closing brace, and the whitespace around that brace
// stays. A comma is added only when the object has members, so braces with just blanks between
// them count as empty. Text that is not an object comes out unchanged.
TEST(HomeAnswer, ContinueBecomesTheLastMember) {
  const struct {
    const char* model;
    const char* want;
  } cases[] = {
      {R"({"ok":true,"cached":false})", R"({"ok":true,"cached":false,"continue":[]})"},
      {"{}", R"({"continue":[]})"},
      {" { \n} \n", " { \n\"continue\":[]} \n"},
      {"{\"a\":{}}\n", "{\"a\":{},\"continue\":[]}\n"},
      {"[1,2]", "[1,2]"},
      {"\"text\"", "\"text\""},
      {"", ""},
  };
  for (const auto& c : cases) {
    const HomeAnswer answer = home_with_continue(c.model, "[]");
    std::string joined;
    for (const std::string_view piece : answer.pieces) joined += piece;
    EXPECT_EQ(joined, c.want) << c.model;
  }
}

TEST(HomeAnswer, TheTagFollowsTheContentNotTheBuildTime) {
  const std::string model = R"({"ok":true,"generated":"2026-12-15T10:00:00Z","shelves":[{"id":"a"}]})";
  const std::string rebuilt = R"({"ok":true,"generated":"2026-12-15T10:09:59Z","shelves":[{"id":"a"}]})";
  const std::string changed = R"({"ok":true,"generated":"2026-12-15T10:00:00Z","shelves":[{"id":"b"}]})";
  // The defaults let each check below vary one argument at a time, so a different tag can be put
  // down to that argument.
  const auto tag = [](const std::string& m, int profile = 0, int cap = 40, const char* shelf = "[]") {
    return home_validator(m, profile, cap, home_with_continue(m, std::string(shelf)), 5).etag;
  };
  EXPECT_EQ(tag(model), tag(rebuilt)) << "built again with the same content";
  EXPECT_NE(tag(model), tag(changed));
  EXPECT_NE(tag(model), tag(model, 1)) << "another profile";
  EXPECT_NE(tag(model), tag(model, 0, 12)) << "another cap";
  EXPECT_NE(tag(model), tag(model, 0, 40, R"([{"id":"c"}])")) << "another continue shelf";
}

TEST(HomeAnswer, WatchlistFollowsContinueAndChangesTheTag) {
  const std::string model = R"({"ok":true,"generated":"2026-01-01T00:00:00Z"})";
  HomeAnswer answer = home_with_continue(model, "[]", R"([{"imDbId":"tt1"}])");
  // The mark is set after the other members were added, yet "stale" comes out before "continue".
  home_mark_stale(answer);
  std::string joined;
  for (const std::string_view piece : answer.pieces) joined += piece;
  EXPECT_EQ(
      joined,
      R"({"ok":true,"generated":"2026-01-01T00:00:00Z","stale":true,"continue":[],"watchlist":[{"imDbId":"tt1"}]})");
  // The tag follows the watchlist: a change to it is never answered 304.
  const HomeAnswer other = home_with_continue(model, "[]", "[]");
  EXPECT_NE(home_validator(model, 0, 40, answer, 5).etag, home_validator(model, 0, 40, other, 5).etag);
}

}  // namespace quor::api
