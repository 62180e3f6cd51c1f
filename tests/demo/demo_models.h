// Checks of the models the API builds from the demo catalogue: a home model with every
// section filled and cards that carry what a card shows (title, poster, year, ratings...).
// Shared by the reader tests here and the tests of `dravel-quor --demo`; the catalogue's
// title ids for tests that walk all of it.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/demo/demo_json.h"
#include "tests/demo/demo_process.h"

namespace quor::test {

// Every title id of the catalogue, in the order of its "Complete Library" playlist.
inline std::vector<std::string> catalogue_title_ids(const DemoProcess& demo) {
  const auto home = json_ok(demo.get("/api/AAA/GetHomePage?userId=&profileId=0&language=en-US"));
  const auto* extent = json::get(home.root(), "ExtentList");
  for (rapidjson::SizeType i = 0; extent && extent->IsArray() && i < extent->Size(); ++i) {
    if (str((*extent)[i], "Id") != "CachePlaylist_Production") continue;
    const auto playlists = json::Doc::parse(str((*extent)[i], "Value"));
    if (!playlists || !playlists->root().IsArray()) break;
    for (const auto& p : playlists->root().GetArray())
      if (str(p, "Key") == "Complete Library") return split_commas(str(p, "Value"));
  }
  ADD_FAILURE() << "no complete library playlist";
  return {};
}

// A card that draws completely: title, picture, plot, year, running time, genres and an
// IMDb score. `base` is the demo's address, which every picture must point at.
inline void expect_full_card(const json::Value& card, const std::string& base) {
  const std::string id = str(card, "imdb");
  SCOPED_TRACE("card " + id);
  EXPECT_TRUE(is_title_id(id));
  EXPECT_EQ(str(card, "imDbId"), id);
  EXPECT_FALSE(str(card, "title").empty());
  EXPECT_FALSE(str(card, "plot").empty());
  EXPECT_TRUE(str(card, "poster").starts_with(base + "/t/p/")) << str(card, "poster");
  EXPECT_TRUE(str(card, "pictureUrl").starts_with(base + "/t/p/")) << str(card, "pictureUrl");
  const auto* year = json::get(card, "year");
  EXPECT_TRUE(year && year->IsInt() && year->GetInt() > 1900);
  const auto* duration = json::get(card, "duration");
  EXPECT_TRUE(duration && duration->IsInt() && duration->GetInt() > 0);
  const auto* genres = json::get(card, "genres");
  EXPECT_TRUE(genres && genres->IsArray() && !genres->Empty());
  const auto* ratings = json::get(card, "ratings");
  EXPECT_TRUE(ratings && ratings->IsObject() && json::get(*ratings, "Internet Movie Database"));
  const auto* rating = json::get(card, "rating");
  EXPECT_TRUE(rating && rating->IsNumber() && rating->GetDouble() > 0 && rating->GetDouble() <= 10);
  EXPECT_TRUE(json::get(card, "isTVShow") && json::get(card, "isTVShow")->IsBool());
}

// The home model: heroes with cards, shelves of every group (curated lists, playlists,
// genres), featured titles, the genre and playlist indexes, all cards complete.
inline void expect_full_home_model(const json::Value& model, const std::string& base) {
  ASSERT_TRUE(model.IsObject());
  EXPECT_TRUE(json::get(model, "ok") && json::get(model, "ok")->IsTrue());

  const auto* heroes = json::get(model, "heroes");
  ASSERT_TRUE(heroes && heroes->IsArray());
  EXPECT_GE(heroes->Size(), 3u);
  for (const auto& hero : heroes->GetArray()) {
    EXPECT_FALSE(str(hero, "title").empty());
    EXPECT_TRUE(str(hero, "logo").starts_with(base + "/t/p/")) << str(hero, "logo");
    const auto* items = json::get(hero, "items");
    ASSERT_TRUE(items && items->IsArray());
    EXPECT_GE(items->Size(), 1u);
    EXPECT_LE(items->Size(), 5u);
    for (const auto& card : items->GetArray()) expect_full_card(card, base);
  }

  const auto* shelves = json::get(model, "shelves");
  ASSERT_TRUE(shelves && shelves->IsArray());
  EXPECT_GE(shelves->Size(), 10u);
  std::set<std::string> groups;
  for (const auto& shelf : shelves->GetArray()) {
    SCOPED_TRACE("shelf " + str(shelf, "id"));
    groups.insert(str(shelf, "group"));
    EXPECT_FALSE(str(shelf, "title").empty());
    const auto* items = json::get(shelf, "items");
    ASSERT_TRUE(items && items->IsArray());
    EXPECT_GE(items->Size(), 1u);
    EXPECT_EQ(json::get(shelf, "shown")->GetInt(), static_cast<int>(items->Size()));
    EXPECT_GE(json::get(shelf, "count")->GetInt(), json::get(shelf, "shown")->GetInt());
    for (const auto& card : items->GetArray()) expect_full_card(card, base);
  }
  for (const char* group : {"list", "Genres"}) EXPECT_TRUE(groups.contains(group)) << group;
  EXPECT_TRUE(groups.contains("Movies") || groups.contains("Series") || groups.contains("Playlists"));

  const auto* featured = json::get(model, "featured");
  ASSERT_TRUE(featured && featured->IsArray());
  EXPECT_GE(featured->Size(), 5u);
  for (const auto& card : featured->GetArray()) expect_full_card(card, base);

  const auto* genres = json::get(model, "genres");
  ASSERT_TRUE(genres && genres->IsArray());
  EXPECT_GE(genres->Size(), 5u);
  bool genre_with_row = false;
  for (const auto& g : genres->GetArray()) {
    EXPECT_FALSE(str(g, "name").empty());
    EXPECT_TRUE(str(g, "id").starts_with("genre-"));
    genre_with_row = genre_with_row || json::get(g, "row")->IsTrue();
  }
  EXPECT_TRUE(genre_with_row);

  const auto* playlists = json::get(model, "playlists");
  ASSERT_TRUE(playlists && playlists->IsArray());
  std::set<std::string> kinds;
  for (const auto& p : playlists->GetArray()) {
    EXPECT_FALSE(str(p, "name").empty());
    kinds.insert(str(p, "kind"));
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"movies", "series", "production"}));

  const auto* stats = json::get(model, "stats");
  ASSERT_TRUE(stats && stats->IsObject());
  for (const char* count : {"hostedIds", "dravequor", "highspeed"})
    EXPECT_GT(json::get(*stats, count)->GetInt(), 0) << count;
}

}  // namespace quor::test
