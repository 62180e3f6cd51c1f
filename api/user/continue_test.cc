/*
 * Follows position records from their stored form to the shelf, the places of a title, the watched
 * titles and the JSON answers. The ContinueRead tests parse listing bodies written by hand and
 * need no store. The Continue fixture puts records into the fake `store` and calls the public
 * functions, with `up` replacing single answers of the service where a test needs its own.
 * Neighbouring ids, profiles and episodes that share leading characters recur throughout, because
 * the listings and deletions work by key prefix. The last tests cover how series lookups are split
 * into requests and the exact bytes of the JSON arrays.
 */
#include "api/user/continue.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "api/user/series_watched.h"
#include "api/user/user_test.h"

using namespace quor::api;
using quor::test::Setting;
using quor::test::UserTest;
namespace json = quor::json;

namespace {

// key("tt3", 60000, 1, 1, 2) gives "SMF_Position_u-1_1_tt3_1_2_60000". The defaults make a film in
// profile 1, since season 0 and episode 0 stand for one.
std::string key(std::string_view imdb, std::int64_t n, int profile = 1, int season = 0, int episode = 0) {
  return "SMF_Position_u-1_" + std::to_string(profile) + "_" + std::string(imdb) + "_" + std::to_string(season) + "_" +
         std::to_string(episode) + "_" + std::to_string(n);
}

// Each tuple holds key, value and update time. The value goes in as raw JSON, so "0.5" becomes a
// number while "\"0.979\"" becomes a text.
std::string records(std::initializer_list<std::tuple<std::string, std::string, std::string>> list) {
  std::string out = "[";
  for (const auto& [k, v, updated] : list)
    out += std::string(out.size() > 1 ? "," : "") + R"({"key":")" + k + R"(","value":)" + v + R"(,"recordUpdated":")" +
           updated + "\"}";
  return out + "]";
}

uc_table read(const std::string& body, int profile = 1) {
  auto doc = json::Doc::parse(body);
  EXPECT_TRUE(doc) << body;
  uc_table table;
  // A body that does not parse has already been reported above; the table then stays empty instead
  // of reading from no document.
  if (doc) uc_read(doc->root(), "u-1", profile, table);
  return table;
}

}  // namespace

TEST(ContinueRead, FractionsStrictlyBetweenTwoAndNinetyEightPercent) {
  // Exactly 0.02 and exactly 0.98 fall out. A fraction written as text is read like a number, and
  // a text that is no number is dropped.
  const uc_table t = read(records({{key("tt1", 60000), "0.02", "a"},
                                   {key("tt2", 60000), "0.98", "a"},
                                   {key("tt3", 60000), "0.021", "a"},
                                   {key("tt4", 60000), "\"0.979\"", "a"},
                                   {key("tt5", 60000), "\"x\"", "a"}}));
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].imdb, "tt3");
  EXPECT_EQ(t[1].imdb, "tt4");
  EXPECT_DOUBLE_EQ(t[1].fraction, 0.979);
}

TEST(ContinueRead, OnlyKeysOfExactlyThisUserAndProfile) {
  // Each of the others fails for its own reason: profiles 10 and 12 begin with 1, user u-10 begins
  // with u-1, "bad" is no title id, and the last key stops before the number, with seven parts
  // instead of eight.
  const uc_table t = read(records({{key("tt1", 60000, 1), "0.5", "a"},
                                   {key("tt2", 60000, 10), "0.5", "a"},
                                   {key("tt3", 60000, 12), "0.5", "a"},
                                   {"SMF_Position_u-10_1_tt4_0_0_60000", "0.5", "a"},
                                   {"SMF_Position_u-1_1_bad_0_0_60000", "0.5", "a"},
                                   {"SMF_Position_u-1_1_tt5_0_0", "0.5", "a"}}));
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].imdb, "tt1");
  EXPECT_EQ(t[0].n, 60000);
}

TEST(ContinueRead, TheTableHoldsTwoHundredRecords) {
  // These records carry no update time, so all of them tie and just the number kept is checked.
  std::string body = "[";
  for (int i = 0; i < 250; ++i)
    body += std::string(i ? "," : "") + R"({"key":")" + key("tt" + std::to_string(i + 1), 60000) + R"(","value":0.5})";
  EXPECT_EQ(read(body + "]").size(), 200u);
}

// The store lists oldest first here: the newest 200 stay, not the first 200 listed.
TEST(ContinueRead, TheNewestRecordsStayWhenThereAreMore) {
  std::string body = "[";
  for (int i = 0; i < 250; ++i) {
    char updated[32];
    // One second apart and zero-padded, so that text order is time order: i = 249 gives 00:04:09.
    std::snprintf(updated, sizeof updated, "2025-01-01T00:%02d:%02dZ", i / 60, i % 60);
    body += std::string(i ? "," : "") + R"({"key":")" + key("tt" + std::to_string(i + 1), 60000) +
            R"(","value":0.5,"recordUpdated":")" + updated + "\"}";
  }
  const uc_table t = read(body + "]");
  ASSERT_EQ(t.size(), 200u);
  // The oldest 50 of the 250, tt1 to tt50, must be the ones that went.
  for (const uc_entry& e : t) EXPECT_GT(std::stoi(e.imdb.substr(2)), 50) << e.imdb;
}

// `doc` is a member because the cards returned by shelf() take their memory from its allocator; it
// has to outlive the values a test holds.
class Continue : public UserTest {
 protected:
  // The default max of 0 leaves the shelf uncut.
  json::Value shelf(int max = 0) {
    uc_table table;
    EXPECT_TRUE(uc_load("u-1", 1, table));
    return uc_items(doc, table, max);
  }
  // Gives -1 for a member that is missing or no integer, which keeps "absent" apart from a real 0.
  static std::int64_t num(const json::Value& card, const char* name) {
    const json::Value* v = json::get(card, name);
    return v && v->IsInt64() ? v->GetInt64() : -1;
  }
  json::Doc doc;
};

TEST_F(Continue, DurationAndSizeKeysMakeOneCard) {
  // Two keys of one place: 5400000 is read as milliseconds and gives 5400 seconds, the larger
  // number is the size, and half of 5400 is the position 2700.
  store.put_at(key("tt100", 5400000), "0.5", "2024-05-01T10:00:00");
  store.put_at(key("tt100", 1500000000), "0.5", "2024-05-01T10:00:00");
  const json::Value items = shelf();
  ASSERT_EQ(items.Size(), 1u);
  EXPECT_EQ(num(items[0], "duration"), 5400);
  EXPECT_EQ(num(items[0], "position"), 2700);
  EXPECT_EQ(num(items[0], "size"), 1500000000);
  EXPECT_EQ(json::get_str(items[0], "updated").value_or(""), "2024-05-01T10:00:00");
  EXPECT_EQ(json::get_str(items[0], "title").value_or(""), "Title tt100");
}

TEST_F(Continue, DurationFromTheBasicsWhenTheKeysHaveNone) {
  // fake basics: duration = 70 + n % 90 minutes
  store.put_at(key("tt10", 2000000000), "0.5", "b");  // only a size
  store.put_at(key("tt20", 999), "0.5", "a");         // under one second
  // The number of tt10 is too large for a duration and counts as the size; the 999 ms of tt20
  // round down to 0 seconds. Both then take the basics: 70 + 10 = 80 and 70 + 20 = 90 minutes. The
  // time "b" sorts above "a", so tt10 comes first.
  const json::Value items = shelf();
  ASSERT_EQ(items.Size(), 2u);
  EXPECT_EQ(num(items[0], "duration"), 80 * 60);
  EXPECT_EQ(num(items[0], "size"), 2000000000);
  EXPECT_EQ(num(items[1], "duration"), 90 * 60);
  EXPECT_EQ(num(items[1], "position"), 45 * 60);
}

TEST_F(Continue, TitlesUnknownToTheBasicsKeepZeroDuration) {
  // With an empty basics reply nothing can replace the 0 seconds from the key, yet the card must
  // still appear with its id.
  up.on("/api/AAA/GetMovieBasics", {.body = "[]"});
  store.put_at(key("tt20", 999), "0.5", "a");
  const json::Value items = shelf();
  ASSERT_EQ(items.Size(), 1u);
  EXPECT_EQ(num(items[0], "duration"), 0);
  EXPECT_EQ(num(items[0], "position"), 0);
  EXPECT_EQ(json::get_str(items[0], "imDbId").value_or(""), "tt20");
}

TEST_F(Continue, NewestFirstOnePerEpisode) {
  store.put_at(key("tt1", 60000), "0.5", "2024-05-01T10:00:00");
  store.put_at(key("tt2", 60000), "0.5", "2024-05-02T09:00:00");
  store.put_at(key("tt3", 60000, 1, 1, 1), "0.3", "2024-04-01T00:00:00");
  store.put_at(key("tt3", 60000, 1, 1, 2), "0.4", "2024-04-02T00:00:00");
  // A second record for episode 2 under another number. It is the newer one, so its 0.6 wins,
  // while the older key still supplies the duration and this one the size.
  store.put_at(key("tt3", 1700000000, 1, 1, 2), "0.6", "2024-04-03T00:00:00");
  const json::Value items = shelf();
  ASSERT_EQ(items.Size(), 4u);
  // Pairs of title id and episode. The two episodes of tt3 stay separate cards, the later update
  // first.
  const std::pair<const char*, int> want[] = {{"tt2", 0}, {"tt1", 0}, {"tt3", 2}, {"tt3", 1}};
  for (rapidjson::SizeType i = 0; i < 4; ++i) {
    EXPECT_EQ(json::get_str(items[i], "imDbId").value_or(""), want[i].first);
    EXPECT_EQ(num(items[i], "episode"), want[i].second);
  }
  EXPECT_DOUBLE_EQ(json::get(items[2], "fraction")->GetDouble(), 0.6);  // the newer record
  EXPECT_EQ(num(items[2], "size"), 1700000000);
}

TEST_F(Continue, ProfileOneDoesNotShowProfileTen) {
  // A listing prefix that stopped at the profile digit would return both records, since 10 begins
  // with 1.
  store.put(key("tt1", 60000, 1), "0.5");
  store.put(key("tt2", 60000, 10), "0.5");
  const json::Value items = shelf();
  ASSERT_EQ(items.Size(), 1u);
  EXPECT_EQ(json::get_str(items[0], "imDbId").value_or(""), "tt1");
}

TEST_F(Continue, TheHomeShelfIsLimitedByTheSetting) {
  // 45 titles are more than the default of 40, so a fallback to the default can be told from an
  // uncut shelf.
  for (int i = 1; i <= 45; ++i) store.put(key("tt" + std::to_string(i), 60000), "0.5");
  struct Case {
    const char* setting;
    // 0 and 500 lie outside 1 to 200 and fall back to 40; 3 and 45 are used as they are.
    rapidjson::SizeType want;
  } cases[] = {{"0", 40}, {"500", 40}, {"3", 3}, {"45", 45}};
  for (const Case& c : cases) {
    Setting limit{"QUOR_CONTINUE_MAX", c.setting};
    const auto items = quor_home_continue(&doc, "u-1", 1);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->Size(), c.want) << c.setting;
  }
  EXPECT_EQ(quor_home_continue(&doc, "", 1)->Size(), 0u);
  // "a_b" contains the separator of the keys and is refused as a user id, which the home shelf
  // shows as empty.
  EXPECT_EQ(quor_home_continue(&doc, "a_b", 1)->Size(), 0u);
  EXPECT_FALSE(quor_home_continue(nullptr, "u-1", 1));
  // Comes last because from here on the listing request fails for the rest of the test.
  up.on("/api/KeyValue/StartsWith", {.status = 500});
  EXPECT_EQ(quor_home_continue(&doc, "u-1", 1)->Size(), 0u);
}

TEST_F(Continue, RemovingTakesOnlyThatPlace) {
  // Beside the records to remove stand near neighbours: tt12 begins with tt1, profile 10 with 1,
  // and episode 12 with 1.
  store.put(key("tt1", 60000), "0.5");
  store.put(key("tt1", 1500000000), "0.5");
  store.put(key("tt12", 60000), "0.5");
  store.put(key("tt1", 60000, 10), "0.5");
  store.put(key("tt3", 60000, 1, 1, 1), "0.5");
  store.put(key("tt3", 60000, 1, 1, 12), "0.5");
  // One call takes both keys of tt1, the duration and the size, because the number comes after the
  // prefix.
  EXPECT_EQ(uc_remove("u-1", 1, "tt1", 0, 0), 200);
  EXPECT_EQ(uc_remove("u-1", 1, "tt3", 1, 1), 200);
  EXPECT_FALSE(store.has(key("tt1", 60000)));
  EXPECT_FALSE(store.has(key("tt1", 1500000000)));
  EXPECT_TRUE(store.has(key("tt12", 60000)));
  EXPECT_TRUE(store.has(key("tt1", 60000, 10)));
  EXPECT_TRUE(store.has(key("tt3", 60000, 1, 1, 12)));
  // Removing the same place again finds no key and passes on the store's 404; an id that is
  // refused gives 0.
  EXPECT_EQ(uc_remove("u-1", 1, "tt1", 0, 0), 404);
  EXPECT_EQ(uc_remove("u-1", 1, "bad", 0, 0), 0);
}

TEST_F(Continue, PlacesOfOneTitleKeepEveryFractionNewestFirst) {
  store.put_at(key("tt3", 60000, 1, 1, 1), "1", "2024-04-05T00:00:00");  // watched to the end
  store.put_at(key("tt3", 60000, 1, 1, 2), "0.25", "2024-04-06T00:00:00");
  store.put_at(key("tt3", 90000, 1, 1, 2), "0.5", "2024-04-01T00:00:00");   // older record, other file
  store.put_at(key("tt3", 60000, 1, 1, 3), "0.01", "2024-04-02T00:00:00");  // barely begun
  store.put_at(key("tt31", 60000, 1, 1, 1), "0.5", "2024-04-09T00:00:00");  // another title, same prefix
  store.put_at(key("tt3", 60000, 2, 1, 1), "0.5", "2024-04-09T00:00:00");   // another profile
  const auto places = uc_title_places("u-1", 1, "tt3");
  ASSERT_TRUE(places);
  ASSERT_EQ(places->size(), 3u);
  // Episode, fraction, duration and position. Episode 2 keeps 0.25 from its newer record, and its
  // duration is the smaller of 60000 and 90000 ms, so the position is 60 * 0.25 = 15. For episode
  // 3, 60 * 0.01 = 0.6 rounds to 1.
  const std::tuple<int, double, std::int64_t, std::int64_t> want[] = {
      {2, 0.25, 60, 15}, {1, 1, 60, 60}, {3, 0.01, 60, 1}};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& [episode, fraction, duration, position] = want[i];
    EXPECT_EQ((*places)[i].season, 1);
    EXPECT_EQ((*places)[i].episode, episode);
    EXPECT_DOUBLE_EQ((*places)[i].fraction, fraction);
    EXPECT_EQ((*places)[i].duration, duration) << i;
    EXPECT_EQ((*places)[i].position, position) << i;
  }
  // A title id that is refused gives no value at all, which differs from an empty list for a title
  // without records.
  EXPECT_FALSE(uc_title_places("u-1", 1, "bad"));
  EXPECT_FALSE(uc_title_places("u_1", 1, "tt3")) << "a user id that cannot stand in a key";
}

TEST_F(Continue, WatchedTitlesAreMoviesWhoseNewestRecordReachedTheEnd) {
  store.put_at(key("tt1", 60000), "1", "2024-04-02T00:00:00");
  store.put_at(key("tt2", 60000), "0.98", "2024-04-03T00:00:00");
  store.put_at(key("tt3", 60000), "0.5", "2024-04-04T00:00:00");
  store.put_at(key("tt4", 60000), "1", "2024-04-01T00:00:00");
  store.put_at(key("tt4", 60000 * 2), "0.3", "2024-04-05T00:00:00");     // watched again since
  store.put_at(key("tt5", 60000, 1, 1, 1), "1", "2024-04-06T00:00:00");  // an episode
  const auto ids = uc_watched_titles("u-1", 1);
  ASSERT_TRUE(ids);
  // tt2 counts at exactly 0.98 and is newer than tt1. tt3 stopped halfway, the newest record of
  // tt4 is at 0.3, and the one finished episode of tt5 does not make its series watched.
  EXPECT_EQ(*ids, (std::vector<std::string>{"tt2", "tt1"}));
  // The continue shelf leaves watched titles out.
  const json::Value items = shelf();
  // tt4 may be on the shelf through its 0.3 record; the finished one is dropped while reading.
  for (const json::Value& card : items.GetArray()) {
    const std::string id(json::get_str(card, "imDbId").value_or(""));
    EXPECT_TRUE(id == "tt3" || id == "tt4") << id;
  }
}

TEST_F(Continue, ASeriesIsWatchedOnceEveryRegularEpisodeIs) {
  // tt6: both regular episodes watched, the special not (specials do not count); tt7: one
  // episode still under way; tt8: every listed episode, in a season the store lists out
  // of order; tt9: no record in the catalogue.
  up.on("/api/AAA/GetMovieDetails", {.body = R"([{"imDbId":"tt6","isTVShow":true,"seasons":[
                       {"season":0,"episodes":[{"episodeIndex":1}]},
                       {"season":1,"episodes":[{"episodeIndex":1},{"episodeIndex":2}]}]},
                     {"imDbId":"tt7","isTVShow":true,"seasons":[{"season":1,"episodes":[{"episodeIndex":1},{"episodeIndex":2}]}]},
                     {"IMDbId":"tt8","IsTVShow":true,"Seasons":[{"Season":"2","Episodes":[{"EpisodeIndex":1}]},
                                                                 {"Season":1,"Episodes":[{"EpisodeIndex":1}]}]}])"});
  store.put_at(key("tt6", 60000, 1, 1, 1), "1", "2024-04-01T00:00:00");
  // 0.99 is enough to count as watched. This is also the newest watched place of tt6 and decides
  // its rank.
  store.put_at(key("tt6", 60000, 1, 1, 2), "0.99", "2024-04-07T00:00:00");
  store.put_at(key("tt7", 60000, 1, 1, 1), "1", "2024-04-08T00:00:00");
  store.put_at(key("tt7", 60000, 1, 1, 2), "0.4", "2024-04-09T00:00:00");
  store.put_at(key("tt8", 60000, 1, 2, 1), "1", "2024-04-03T00:00:00");
  store.put_at(key("tt8", 60000, 1, 1, 1), "1", "2024-04-02T00:00:00");
  // The newest record of all, so if a series without a catalogue entry were accepted, tt9 would
  // lead the list.
  store.put_at(key("tt9", 60000, 1, 1, 1), "1", "2024-04-10T00:00:00");
  store.put_at(key("tt1", 60000), "1", "2024-04-05T00:00:00");
  const auto ids = uc_watched_titles("u-1", 1);
  ASSERT_TRUE(ids);
  // Ranked by the newest watched place: tt6 on the 7th, tt1 on the 5th, tt8 on the 3rd.
  EXPECT_EQ(*ids, (std::vector<std::string>{"tt6", "tt1", "tt8"}));
  // A series' last watched episode leaves the shelf; the one under way stays.
  const json::Value items = shelf();
  // One card is left, for the episode of tt7 at 0.4; each of the other records is at 0.98 or
  // above.
  ASSERT_EQ(items.Size(), 1u);
  EXPECT_EQ(json::get_str(items[0], "imDbId").value_or(""), "tt7");
}

// Started series past what one address holds (400 ids of ten characters: 4,399 bytes) are
// asked about in several requests, each address whole, and every one is checked.
TEST_F(Continue, ManyStartedSeriesAreAskedAboutInWholeAddresses) {
  // Answers for whichever ids the request names, each as a series with one regular episode, so the
  // result does not depend on how the ids are split over requests.
  up.on_call("/api/AAA/GetMovieDetails", [](const quor::test::UpstreamRequest& r) {
    std::string body = "[";
    std::string_view ids = std::string_view(r.query).substr(r.query.find("ids=") + 4);
    while (!ids.empty()) {
      const std::string_view id = ids.substr(0, ids.find(','));
      body += std::string(body.size() > 1 ? "," : "") + R"({"imDbId":")" + std::string(id) +
              R"(","isTVShow":true,"seasons":[{"season":1,"episodes":[{"episodeIndex":1}]}]})";
      // Skips the id and the comma after it. The last id has no comma, and the min keeps the step
      // within what is left.
      ids.remove_prefix(std::min(ids.size(), id.size() + 1));
    }
    return quor::test::UpstreamAnswer{.body = body + "]"};
  });
  std::map<std::string, UsEpisodes> series;
  for (int i = 0; i < 400; ++i) series["tt" + std::to_string(10000000 + i)] = {{1, 1}};
  // It must still come out unfinished: the answer lists episode 1 for it, which is not among its
  // watched ones.
  series["tt20000000"] = {};  // started, nothing watched to the end
  const std::set<std::string> finished = us_watched_series(series);
  EXPECT_EQ(finished.size(), 400u);
  EXPECT_EQ(finished.count("tt20000000"), 0u);
  // Counts the requests for details alone; requests for other paths do not matter here.
  std::size_t asked = 0;
  for (const auto& r : up.requests()) {
    if (r.path != "/api/AAA/GetMovieDetails") continue;
    ++asked;
    // The address is the server's base plus the path and query, so both lengths count towards the
    // limit.
    EXPECT_LT(up.url().size() + r.target.size(), 4095u);
  }
  // The 4,399 bytes of ids cannot fit below 4095, so a single request would mean that some were
  // cut off.
  EXPECT_GT(asked, 1u);
}

// The progress answer's arrays: every place with its members in one order (the player and
// the title page read them by name, caches compare the bytes), and ids as given.
TEST(ContinueJson, PlacesKeepTheirOrderAndMemberOrder) {
  json::Doc doc;
  doc.set_object();
  // The second place sets just its time: members left at 0 must still be written, not skipped.
  const std::vector<uc_place> places = {{.season = 1,
                                         .episode = 2,
                                         .fraction = 0.5,
                                         .duration = 3000,
                                         .position = 1500,
                                         .updated = "2024-05-02T10:00:00Z"},
                                        {.updated = "2024-05-01T09:00:00Z"}};
  json::Value list = uc_places_json(doc, places);
  // Position is written before duration, unlike the order in uc_place, and the fraction 0 appears
  // as 0.0 because it is a double.
  EXPECT_EQ(json::write(list),
            R"([{"season":1,"episode":2,"fraction":0.5,"position":1500,"duration":3000,)"
            R"("updated":"2024-05-02T10:00:00Z"},{"season":0,"episode":0,"fraction":0.0,"position":0,"duration":0,)"
            R"("updated":"2024-05-01T09:00:00Z"}])");
  EXPECT_EQ(json::write(uc_ids_json(doc, {"tt2", "tt1"})), R"(["tt2","tt1"])");
  // No ids must give an empty array, not null.
  EXPECT_EQ(json::write(uc_ids_json(doc, {})), "[]");
}
