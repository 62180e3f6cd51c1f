/*
 * Tests the availability sets from parsing to cache file. The first group feeds page texts
 * straight to avail_from_homepage and checks list matching, membership and the published JSON
 * without any request. The AvailLoad group runs avail_load against a scripted upstream and a real
 * cache file, counting requests to tell whether the file or the upstream answered. A new
 * avail_sets plays the part of a new process, because the memory of an earlier load lives in that
 * struct.
 */
#include "api/catalog/avail.h"

#include <ctime>

#include <gtest/gtest.h>

#include "api/core/cache.h"
#include "tests/support/catalog_fixture.h"

namespace quor::api {

namespace json = quor::json;
using quor::test::CatalogTest;
using quor::test::Setting;
using Ids = std::vector<std::string>;

namespace {

avail_sets from_page(std::string_view text) {
  auto page = json::Doc::parse(text);
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with a
  // result cannot do. A page that does not parse is passed on as null and leaves the sets empty.
  EXPECT_TRUE(page) << text;
  avail_sets sets;
  avail_from_homepage(&sets, page ? &page->root() : nullptr);
  return sets;
}

// The text avail_to_json produces for an empty object; "" if it cannot be written.
std::string published(const avail_sets* sets) {
  json::Doc doc;
  json::Value& root = doc.set_object();
  avail_to_json(sets, doc, root);
  return json::write(root).value_or("");
}

}  // namespace

TEST(AvailFromHomepage, ListValuesAreTrimmedCheckedSortedAndDeduplicated) {
  const avail_sets sets = from_page(R"({"List":[
      {"Id":"NewToDRAVE","Value":" tt0000001, abc ,tt0000001,,tt2"},
      {"Id":"HighSpeedServer","Value":"tt9,tt10,tt123456789012,tt3\t"}]})");
  // "abc" is no title id and the second tt0000001 is a repeat, so two of the four non-empty items
  // remain. In the other list the twelve-digit id is refused and the tab after tt3 is trimmed.
  EXPECT_EQ(sets.quor_ids, (Ids{"tt0000001", "tt2"}));
  EXPECT_EQ(sets.fast_ids, (Ids{"tt10", "tt3", "tt9"}));  // byte order
  EXPECT_TRUE(sets.loaded);
  EXPECT_GT(sets.generated, 0);
}

TEST(AvailFromHomepage, EntriesAreMatchedByTheirFirstIdentifier) {
  const struct {
    const char* page;
    Ids quor;
  } cases[] = {
      // "id" stands in only where there is no "Id"
      {R"({"List":[{"id":"NewToDRAVE","value":"tt1"}]})", {"tt1"}},
      {R"({"List":[{"Id":null,"id":"NewToDRAVE","Value":"tt1"},{"Id":"NewToDRAVE","Value":"tt2"}]})", {"tt2"}},
      // the first matching entry decides, even when its value is unusable
      {R"({"List":[{"Id":"NewToDRAVE","Value":5},{"Id":"NewToDRAVE","Value":"tt1"}]})", {}},
      {R"({"List":[{"Id":"NewToDRAVE","Value":null},{"Id":"NewToDRAVE","Value":"tt1"}]})", {}},
      {R"({"List":["NewToDRAVE",7,{"Id":"newtodrave","Value":"tt3"},{"Id":"NewToDRAVE","Value":"tt4"}]})", {"tt4"}},
      // no list at all
      {R"({"List":{"Id":"NewToDRAVE","Value":"tt1"}})", {}},
      {R"({"Other":[]})", {}},
      {R"([{"Id":"NewToDRAVE","Value":"tt1"}])", {}},
  };
  for (const auto& c : cases) {
    const avail_sets sets = from_page(c.page);
    EXPECT_EQ(sets.quor_ids, c.quor) << c.page;
    // No case names HighSpeedServer, so its set must stay empty throughout.
    EXPECT_TRUE(sets.fast_ids.empty()) << c.page;
  }
}

TEST(AvailFromHomepage, NullArgumentsChangeNothing) {
  avail_sets sets;
  sets.quor_ids = {"tt1"};
  avail_from_homepage(&sets, nullptr);
  // A null page must not empty sets that were filled before.
  EXPECT_EQ(sets.quor_ids, Ids{"tt1"});
  EXPECT_FALSE(sets.loaded);
  avail_from_homepage(nullptr, nullptr);
}

TEST(AvailMembership, BinarySearchOverTheSortedSets) {
  // The ids are given out of order on purpose: the search finds tt1 and tt5 only if filling has
  // sorted them.
  const avail_sets sets = from_page(R"({"List":[{"Id":"NewToDRAVE","Value":"tt5,tt1,tt3"},
      {"Id":"HighSpeedServer","Value":"tt3"}]})");
  EXPECT_TRUE(avail_has_quor(&sets, "tt1"));
  EXPECT_TRUE(avail_has_quor(&sets, "tt5"));
  EXPECT_FALSE(avail_has_quor(&sets, "tt4"));
  EXPECT_TRUE(avail_has_fast(&sets, "tt3"));
  EXPECT_FALSE(avail_has_fast(&sets, "tt1"));
  EXPECT_FALSE(avail_has_quor(&sets, ""));
  EXPECT_FALSE(avail_has_fast(&sets, {}));
  EXPECT_FALSE(avail_has_quor(nullptr, "tt1"));
}

TEST(AvailToJson, PublishesTheInstantAndBothSetsInOrder) {
  avail_sets sets = from_page(R"({"List":[{"Id":"NewToDRAVE","Value":"tt2,tt1"}]})");
  // One day (86400) plus 1 h 1 min 1 s (3661) makes 90061, hence 01:01:01 on 2 January 1970.
  sets.generated = 86400 + 3661;
  EXPECT_EQ(published(&sets),
            R"({"generated":"1970-01-02T01:01:01Z","generatedEpoch":90061,"dravequor":["tt1","tt2"],"highspeed":[]})");

  json::Doc doc;
  json::Value arr(rapidjson::kArrayType);
  avail_to_json(&sets, doc, arr);
  EXPECT_TRUE(arr.Empty());  // only objects take members
}

TEST(AvailToJson, WithoutARecordedInstantTheCurrentTimeIsUsed) {
  avail_sets sets;
  // Both an empty struct and a null pointer must publish the current time. The casts give the list
  // a single element type, which nullptr alone would not allow.
  for (const avail_sets* s : {static_cast<const avail_sets*>(&sets), static_cast<const avail_sets*>(nullptr)}) {
    // The clock is read before and after, so the check holds even if a second passes in between.
    const std::time_t before = std::time(nullptr);
    auto doc = json::Doc::parse(published(s));
    ASSERT_TRUE(doc);
    const auto epoch = doc->root()["generatedEpoch"].GetInt64();
    EXPECT_GE(epoch, before);
    EXPECT_LE(epoch, std::time(nullptr));
    // The form 1970-01-02T01:01:01Z has 20 characters.
    EXPECT_EQ(doc->root()["generated"].GetStringLength(), 20u);
    EXPECT_TRUE(doc->root()["dravequor"].Empty());
  }
}

// Gives each test an upstream whose home page lists tt2 and tt1 for the service and tt9 for the
// fast server, with 7 as the configured profile. Tests that need another reply register it over
// this one.
class AvailLoad : public CatalogTest {
 protected:
  void SetUp() override {
    CatalogTest::SetUp();
    up.on("/api/AAA/GetHomePage", {.body = R"({"List":[{"Id":"NewToDRAVE","Value":"tt2,tt1"},
        {"Id":"HighSpeedServer","Value":"tt9"}]})"});
  }
  std::size_t page_requests() const { return up.count("/api/AAA/GetHomePage"); }
  Setting profile{"QUOR_PROFILE_ID", "7"};
  Setting language{"QUOR_LANGUAGE", "de-DE"};
  Setting ttl{"QUOR_AVAIL_TTL", std::nullopt};
};

TEST_F(AvailLoad, FetchesTheHomePageOnceAndWritesTheCacheFile) {
  avail_sets sets;
  EXPECT_TRUE(avail_load(&sets));
  EXPECT_EQ(sets.quor_ids, (Ids{"tt1", "tt2"}));
  EXPECT_EQ(sets.fast_ids, Ids{"tt9"});
  EXPECT_EQ(up.requests().at(0).target, "/api/AAA/GetHomePage?userId=&profileId=7&language=de-DE");
  // The file holds the sorted ids, not the page's "tt2,tt1", and the same instant as the struct.
  EXPECT_EQ(*quor::test::unsealed(avail_path()),
            R"({"generated":)" + std::to_string(sets.generated) + R"(,"dravequor":["tt1","tt2"],"highspeed":["tt9"]})");

  EXPECT_TRUE(avail_load(&sets));  // loaded already: no further work
  avail_sets next_process;
  EXPECT_TRUE(avail_load(&next_process));  // from the file
  EXPECT_EQ(next_process.quor_ids, sets.quor_ids);
  EXPECT_EQ(next_process.generated, sets.generated);
  // Three loads, one request: the second was stopped by `loaded`, the third was served from the
  // file.
  EXPECT_EQ(page_requests(), 1u);
}

// Each profile's home page lists its own titles (a Kids profile far fewer), so each keeps
// its own file: the sets of one profile are never answered to another.
TEST_F(AvailLoad, EachProfileKeepsItsOwnSets) {
  // Registered with its full query, so only profile 1 gets this shorter list; profile 7 still gets
  // the page from SetUp.
  up.on("/api/AAA/GetHomePage?userId=&profileId=1&language=de-DE",
        {.body = R"({"List":[{"Id":"NewToDRAVE","Value":"tt1"}]})"});
  avail_sets kids;
  {
    // Names profile 1 for this block only. The setting ends with the scope, so the load after it
    // falls back to profile 7.
    Setting query("QUERY_STRING", "profile=1");
    EXPECT_TRUE(avail_load(&kids));
    EXPECT_EQ(avail_path(), avail_path(1));
  }
  EXPECT_EQ(kids.quor_ids, Ids{"tt1"});
  avail_sets main_profile;  // the configured profile, 7
  EXPECT_TRUE(avail_load(&main_profile));
  EXPECT_EQ(main_profile.quor_ids, (Ids{"tt1", "tt2"}));
  EXPECT_EQ(main_profile.fast_ids, Ids{"tt9"});
  // Counted by path without the query, so the requests of both profiles add up.
  EXPECT_EQ(page_requests(), 2u);
  EXPECT_NE(avail_path(1), avail_path(7));
  EXPECT_TRUE(std::filesystem::exists(avail_path(1)));
  EXPECT_TRUE(std::filesystem::exists(avail_path(7)));
}

TEST_F(AvailLoad, NonPositiveTtlMeans300Seconds) {
  // The instant is written as 1.9e3 to take the floating-point way through whole_seconds, which
  // gives 1900. "highspeed" is left out and reads as an empty set.
  ASSERT_EQ(quor_write_file_atomic(avail_path(), R"({"generated":1.9e3,"dravequor":["tt5"]})"), 0);
  // 250 seconds is still fresh under the default of 300; a TTL taken literally as 0 or -4 would
  // send the load to the upstream.
  quor::test::set_age(avail_path(), 250);
  for (const char* value : {"0", "-4", ""}) {
    Setting setting("QUOR_AVAIL_TTL", value);
    avail_sets sets;
    EXPECT_TRUE(avail_load(&sets)) << value;
    EXPECT_EQ(sets.quor_ids, Ids{"tt5"});
    EXPECT_EQ(sets.generated, 1900);
  }
  EXPECT_EQ(page_requests(), 0u);

  // 310 is past 300, so the same file is now expired and the page is fetched.
  quor::test::set_age(avail_path(), 310);
  avail_sets sets;
  EXPECT_TRUE(avail_load(&sets));
  EXPECT_EQ(sets.quor_ids, (Ids{"tt1", "tt2"}));
  EXPECT_EQ(page_requests(), 1u);
}

TEST_F(AvailLoad, CachedEntriesAreTakenAsTheyStand) {
  ASSERT_EQ(quor_write_file_atomic(avail_path(), R"({"dravequor":["zz"," tt1",4,"zz"],"highspeed":"tt1"})"), 0);
  avail_sets sets;
  EXPECT_TRUE(avail_load(&sets));
  // Ids from a file are not checked or trimmed: " tt1" keeps its space and sorts first, the
  // repeated "zz" stays, and only the number 4 is dropped. "highspeed" is a string, not an array,
  // and gives nothing.
  EXPECT_EQ(sets.quor_ids, (Ids{" tt1", "zz", "zz"}));
  EXPECT_TRUE(sets.fast_ids.empty());
  EXPECT_EQ(sets.generated, 0);
  EXPECT_TRUE(avail_has_quor(&sets, "zz"));

  ASSERT_EQ(quor_write_file_atomic(avail_path(), "[1,2]"), 0);  // parses, but holds no sets
  avail_sets other;
  // A valid array root counts as a cache hit with empty sets, so the load is false yet makes no
  // request.
  EXPECT_FALSE(avail_load(&other));
  EXPECT_TRUE(other.loaded);
  EXPECT_EQ(page_requests(), 0u);
}

TEST_F(AvailLoad, UnreadableCacheFileIsRefetched) {
  ASSERT_EQ(quor_write_file_atomic(avail_path(), "{not json"), 0);
  avail_sets sets;
  // Text that does not parse is treated like a missing file, even though it is still fresh.
  EXPECT_TRUE(avail_load(&sets));
  EXPECT_EQ(page_requests(), 1u);
}

// While the upstream is down an old file stands in, but only one that verifies: a file
// damaged on disk (here one that still parses) is removed, never taken.
TEST_F(AvailLoad, AnOldFileStandsInForAFailedUpstreamOnlyWhenItVerifies) {
  up.on("/api/AAA/GetHomePage", {.status = 503});
  for (const bool damaged : {false, true}) {
    std::string text = quor_seal(R"({"generated":1900,"dravequor":["tt5"],"highspeed":[]})");
    // Flipping the lowest bit turns the digit '5' (0x35) into '4' (0x34). The JSON stays valid, so
    // parsing alone would not notice the change.
    if (damaged) text[text.rfind("tt5") + 2] ^= 0x01;  // "tt4"
    // Written with a plain stream, so the altered text reaches the disk exactly as prepared.
    std::ofstream(avail_path(), std::ios::binary | std::ios::trunc) << text;
    quor::test::set_age(avail_path(), 10000);
    avail_sets sets;
    EXPECT_EQ(avail_load(&sets), !damaged);
    EXPECT_EQ(sets.stale, !damaged);
    EXPECT_EQ(sets.quor_ids, damaged ? Ids{} : Ids{"tt5"});
    EXPECT_EQ(std::filesystem::exists(avail_path()), !damaged);
  }
}

TEST_F(AvailLoad, PageWithoutAListWritesTwoEmptySets) {
  up.on("/api/AAA/GetHomePage", {.body = R"({"List":"nothing"})"});
  avail_sets sets;
  // A reply that is valid JSON is a success even without a usable list: the load is false because
  // both sets are empty, but the file is written.
  EXPECT_FALSE(avail_load(&sets));
  EXPECT_EQ(*quor::test::unsealed(avail_path()),
            R"({"generated":)" + std::to_string(sets.generated) + R"(,"dravequor":[],"highspeed":[]})");
}

TEST_F(AvailLoad, UpstreamFailureLeavesNoFileAndIsNotRetriedInTheProcess) {
  // Two kinds of failure: an error status, and a reply whose body is not JSON.
  for (const quor::test::UpstreamAnswer& answer :
       {quor::test::UpstreamAnswer{.status = 500, .body = "{}"}, quor::test::UpstreamAnswer{.body = "<html>"}}) {
    // Clears the requests of the round before; the second round expects a count of exactly 1.
    up.reset();
    up.on("/api/AAA/GetHomePage", answer);
    avail_sets sets;
    EXPECT_FALSE(avail_load(&sets));
    EXPECT_TRUE(sets.loaded);
    // The repeated call must not add to the request count checked next.
    EXPECT_FALSE(avail_load(&sets));
    EXPECT_EQ(page_requests(), answer.status == 500 ? 2u : 1u);  // a 5xx is asked once more, at once
    // No age means no file: a failed fetch must not leave empty sets behind for later processes.
    EXPECT_FALSE(quor_file_age(avail_path()));
  }
  EXPECT_FALSE(avail_load(nullptr));
}

TEST_F(AvailLoad, FreeClearsTheSetsButKeepsTheInstant) {
  avail_sets sets;
  ASSERT_TRUE(avail_load(&sets));
  const auto generated = sets.generated;
  avail_free(&sets);
  EXPECT_TRUE(sets.quor_ids.empty());
  EXPECT_FALSE(sets.loaded);
  // The instant outlives the sets, unlike `loaded`, whose clearing lets the next call load again.
  EXPECT_EQ(sets.generated, generated);
  EXPECT_TRUE(avail_load(&sets));  // loads again, from the file
  EXPECT_EQ(page_requests(), 1u);
}

}  // namespace quor::api
