/*
 * Tests det_tv_model and det_year_range on small inline records: the order and choice of seasons,
 * the shape of the season and episode objects, and the year texts. Each test builds a model
 * through `series` and compares members as JSON text, which is why expected strings carry their
 * own quotes.
 */
#include "api/catalog/series.h"

#include <gtest/gtest.h>

#include "api/catalog/details_test_util.h"

using namespace quor::api;
namespace json = quor::json;
using quor::test::keys_of;
using quor::test::member_text;
using quor::test::parse_json;

namespace {

// Six season records in mixed order, of which five are kept: the one without a number drops out.
// The others cover a repeated number, a number given as text under the other spelling, and a text
// that is no number.
constexpr const char* SERIES = R"({"imDbId":"tt5","title":"S","posterUrl":"title.jpg","startYear":2008,"endYear":2013,
  "seasons":[{"season":2,"posterUrl":"s2.jpg","description":"Two","airDate":"2009"},
             {"season":1,"posterUrl":"s1a.jpg","episodes":[{"episodeIndex":1,"title":"Pilot","canPlay":true},
                                                            {"episodeIndex":0,"title":"Extra","canPlay":1},"x"]},
             {"Season":"3"},{"season":1,"posterUrl":"s1b.jpg"},{"posterUrl":"no number"},
             {"season":"two","description":"Specials by another name"}]})";

// The parsed record is destroyed on return, so the tests also depend on the model holding its own
// copies of the text.
json::Doc series(std::string_view record, int season) {
  const json::Doc r = parse_json(record);
  return det_tv_model(&r.root(), nullptr, "US", nullptr, season);
}

std::string season_numbers(const json::Value& model) {
  std::string out;
  for (const json::Value& s : json::get(model, "seasons")->GetArray()) out += member_text(s, "season") + " ";
  return out;
}

}  // namespace

TEST(SeriesModel, SeasonsSortedAndChosen) {
  const json::Doc first = series(SERIES, -1);
  // "two" reads as season 0 and sorts first; the two season-1 records keep their order.
  EXPECT_EQ(season_numbers(first.root()), "0 1 1 2 3 ");
  // The series opens on its first regular season; the specials stay in the list.
  EXPECT_EQ(member_text(first.root(), "season"), "1");
  EXPECT_EQ(member_text(first.root(), "seasonCount"), "5");

  // Season 9 does not exist and falls back to 1. Of the two records numbered 1 the first wins,
  // hence s1a.jpg. Season 0 has no poster, so the title's own stays.
  const struct {
    int requested;
    const char* season;
    const char* label;
    const char* poster;
  } cases[] = {{2, "2", R"("Season 2")", R"("s2.jpg")"},
               {1, "1", R"("Season 1")", R"("s1a.jpg")"},
               {9, "1", R"("Season 1")", R"("s1a.jpg")"},
               {0, "0", R"("Season 0")", R"("title.jpg")"}};
  for (const auto& c : cases) {
    const json::Doc m = series(SERIES, c.requested);
    EXPECT_EQ(member_text(m.root(), "season"), c.season) << c.requested;
    EXPECT_EQ(member_text(m.root(), "seasonLabel"), c.label) << c.requested;
    EXPECT_EQ(member_text(m.root(), "poster"), c.poster) << c.requested;
  }
  const json::Doc two = series(SERIES, 2);
  const std::string keys = keys_of(two.root());
  EXPECT_TRUE(
      keys.ends_with(",omdb,yearRange,seasons,season,seasonCount,seasonLabel,seasonPoster,seasonDescription,"
                     "seasonAirDate,poster"))
      << keys;
  // The keys are joined by commas and the last has none after it, so ",poster," would match only a
  // title poster left in its old place.
  EXPECT_EQ(keys.find(",poster,"), std::string::npos);
  EXPECT_EQ(member_text(two.root(), "seasonDescription"), R"("Two")");
}

TEST(SeriesModel, OnlySpecialsOpenOnTheSpecials) {
  const json::Doc m = series(R"({"seasons":[{"season":0}]})", -1);
  EXPECT_EQ(member_text(m.root(), "season"), "0");
}

TEST(SeriesModel, SeasonAndEpisodeObjects) {
  const json::Doc m = series(SERIES, 1);
  // Index 1 is the first record numbered 1, since the "two" record sorts before it as 0.
  const json::Value& one = json::get(m.root(), "seasons")->GetArray()[1];
  EXPECT_EQ(keys_of(one), "season,label,poster,airDate,description,episodes,episodeCount");
  // The list has three elements, but "x" is no object and is not counted.
  EXPECT_EQ(member_text(one, "episodeCount"), "2");
  // Absent texts become "" and an absent season 0, so an episode has the same members whatever
  // upstream sends.
  EXPECT_EQ(member_text(one, "episodes"),
            R"([{"index":1,"title":"Pilot","label":"1. Pilot","description":"","airDate":"","picture":"","season":0,)"
            R"("canPlay":true},{"index":0,"title":"Extra","label":"Extra","description":"","airDate":"","picture":"",)"
            R"("season":0,"canPlay":false}])");
}

TEST(SeriesModel, YearsAndNoSeasons) {
  const struct {
    int start, end;
    const char* text;
  } years[] = {{2008, 2013, "2008 \u2013 2013"}, {2008, 0, "2008 \u2013"}, {2008, 2008, "2008"}, {0, 2013, ""}};
  for (const auto& y : years) EXPECT_EQ(det_year_range(y.start, y.end), y.text) << y.start << " " << y.end;

  // Season 1 is asked for but there is nothing to choose from, so the number is -1 and the label
  // empty. A start year of 0 also keeps the "Years" row out of `info`.
  const json::Doc none = series(R"({"startYear":0,"posterUrl":"t.jpg"})", 1);
  EXPECT_EQ(member_text(none.root(), "seasons"), "[]");
  EXPECT_EQ(member_text(none.root(), "season"), "-1");
  EXPECT_EQ(member_text(none.root(), "seasonLabel"), R"("")");
  EXPECT_EQ(member_text(none.root(), "info"), "[]");
  EXPECT_EQ(member_text(none.root(), "yearRange"), R"("")");

  // A null end year reads as no end, which gives the open range.
  const json::Doc running = series(R"({"startYear":2008,"endYear":null})", -1);
  EXPECT_EQ(member_text(running.root(), "info"), "[{\"key\":\"Years\",\"value\":\"2008 \u2013\"}]");
}
