// The demo's replies read through the API's own readers: the home model built from the
// demo, and cards built from its basics for every title of the catalogue.
#include <gtest/gtest.h>

#include <algorithm>

#include "api/catalog/avail.h"
#include "api/catalog/cards.h"
#include "api/catalog/home.h"
#include "tests/demo/demo_json.h"
#include "tests/demo/demo_models.h"
#include "tests/demo/demo_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_cache_dir.h"

using namespace quor::api;

namespace quor::test {
namespace {

const std::string kHome = "/api/AAA/GetHomePage?userId=&profileId=0&language=en-US";

class DemoReaders : public ::testing::Test {
 protected:
  DemoReaders() { test_cache_dir(); }  // before anything resolves the cache directory
  void SetUp() override {
    empty_test_cache_dir();
    env_.set("QUOR_DPIMDB_URL", demo_.url()).set("no_proxy", "127.0.0.1");
  }

  // Every title id of the catalogue, comma-joined.
  std::string all_title_ids() {
    std::string ids;
    for (const auto& id : catalogue_title_ids(demo_)) ids += (ids.empty() ? "" : ",") + id;
    return ids;
  }

  DemoProcess demo_{{"--quiet"}};
  ScopedEnv env_;
};

// With the home page's own row cap; a cap below the featured cap leaves the featured titles
// past the row cap without basics, whatever the upstream.
TEST_F(DemoReaders, HomeModelHasHeroesShelvesFeaturedGenresAndPlaylistsOfFullCards) {
  constexpr int kCap = 40;
  const HomeRebuild built = home_rebuild(0, kCap);
  ASSERT_TRUE(built.ok) << built.message;
  const HomeModel model = home_model(0, kCap);
  ASSERT_TRUE(model.doc) << model.message;
  EXPECT_FALSE(model.status.stale);
  expect_full_home_model(model.doc->root(), demo_.url());
  int full_rows = 0;
  for (const auto& shelf : json::get(model.doc->root(), "shelves")->GetArray()) {
    const int count = json::get(shelf, "count")->GetInt();
    EXPECT_EQ(json::get(shelf, "shown")->GetInt(), std::min(count, kCap)) << str(shelf, "id");
    full_rows += count >= kCap ? 1 : 0;
  }
  EXPECT_GT(full_rows, 0);
}

TEST_F(DemoReaders, BasicsOfEveryTitleGiveFullCardsWithTheAvailabilityMarks) {
  const std::string ids = all_title_ids();
  const auto wanted = split_commas(ids);
  ASSERT_GE(wanted.size(), 480u);

  avail_sets sets;
  const auto page = json_ok(demo_.get(kHome));
  avail_from_homepage(&sets, &page.root());
  ASSERT_FALSE(sets.quor_ids.empty());
  ASSERT_FALSE(sets.fast_ids.empty());

  json::Doc doc;
  const json::Value cards = cards_array(doc, ids, 0, &sets);
  ASSERT_EQ(cards.Size(), wanted.size());
  std::size_t in_quor = 0, in_fast = 0, series = 0;
  for (rapidjson::SizeType i = 0; i < cards.Size(); ++i) {
    const json::Value& card = cards[i];
    EXPECT_EQ(str(card, "imDbId"), wanted[i]);
    expect_full_card(card, demo_.url());
    EXPECT_EQ(str(card, "posterUrl"), str(card, "poster"));
    in_quor += json::get(card, "inDraveQuor")->IsTrue() ? 1 : 0;
    in_fast += json::get(card, "inHighSpeed")->IsTrue() ? 1 : 0;
    series += json::get(card, "tv")->GetInt();
    EXPECT_EQ(json::get(card, "hosted")->GetInt(),
              json::get(card, "inDraveQuor")->IsTrue() || json::get(card, "inHighSpeed")->IsTrue() ? 1 : 0);
  }
  EXPECT_EQ(in_quor, sets.quor_ids.size());
  EXPECT_EQ(in_fast, sets.fast_ids.size());
  EXPECT_GE(series, 80u);
}

TEST_F(DemoReaders, ACardFromOneBasicsObjectIsFull) {
  const std::string id = split_commas(all_title_ids()).front();
  const auto basics = json_ok(demo_.get("/api/AAA/GetMovieBasics?ids=" + id));
  json::Doc doc;
  const json::Value card = card_from_basics(doc, cards_find(&basics.root(), id), "", nullptr);
  expect_full_card(card, demo_.url());
  EXPECT_EQ(json::get(card, "hosted")->GetInt(), 0);
}

}  // namespace
}  // namespace quor::test
