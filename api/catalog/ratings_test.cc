#include "api/catalog/ratings.h"

#include <gtest/gtest.h>

#include "api/catalog/details_test_util.h"

using namespace quor::api;
namespace json = quor::json;
using quor::test::parse_json;

namespace {

struct ScoreCase {
  const char* record;  // title record
  const char* basics;  // basics value, or null
  double imdb, rt, metacritic;
};

TitleRatings ratings_of(const ScoreCase& c) {
  json::Doc record = parse_json(c.record);
  json::Doc basics = parse_json(c.basics ? c.basics : "null");
  const auto omdb = det_omdb(record.root());
  return det_ratings(record.root(), c.basics ? &basics.root() : nullptr, omdb ? &omdb->root() : nullptr);
}

std::string omdb_text(const char* ratings_json) {
  json::Doc d;
  json::Value& root = d.set_object();
  json::add(root, "Ratings", d.copy(parse_json(ratings_json).root()), d.alloc());
  return json::write(root).value();
}

}  // namespace

TEST(TitleRatings, ResolvedInOrderOfPrecedence) {
  const std::string all_three = omdb_text(
      R"([{"Source":"Internet Movie Database","Value":"8.8/10"},{"Source":"Rotten Tomatoes","Value":"87%"},
          {"Source":"Metacritic","Value":"74/100"}])");
  json::Doc with_omdb;
  json::Value& rec = with_omdb.set_object();
  json::add(rec, "extension1", all_three, with_omdb.alloc());
  const std::string record_all_three = json::write(rec).value();

  const std::string fresh_then_score = [] {
    json::Doc d;
    json::Value& r = d.set_object();
    json::add(r, "extension1",
              omdb_text(R"([{"Source":"Rotten Tomatoes","Value":"fresh"},{"Source":"Rotten Tomatoes","Value":"64%"}])"),
              d.alloc());
    return json::write(r).value();
  }();

  const ScoreCase cases[] = {
      // The ratings object of an object `basics` comes first; strings and numbers above 1.
      {R"({})", R"({"ratings":{"Internet Movie Database":"0.81","Rotten Tomatoes":8.1}})", 0.81, 1, -1},
      // With an array there is no ratings object: the OMDb record's three sources.
      {record_all_three.c_str(), "[]", 0.88, 0.87, 0.74},
      // An entry whose value gives nothing lets a later entry of the same source count.
      {fresh_then_score.c_str(), nullptr, -1, 0.64, -1},
      // The record's own score, on a scale of 10 (a string reads as its leading number).
      {R"({"imDbRating":"7.5"})", nullptr, 0.75, -1, -1},
      {R"({"imDbRating":0,"extension1":"{\"imdbRating\":\"6.9\",\"Metascore\":\"N\/A\"}"})", nullptr, 0.69, -1, -1},
      {R"({"extension1":"{\"Metascore\":\"61\"}"})", nullptr, -1, -1, 0.61},
      // Not JSON, or not beginning with "{": no OMDb record.
      {R"({"extension1":"N/A","imDbRating":8})", nullptr, 0.8, -1, -1},
      {R"({"extension1":"{not json","imDbRating":null,"ImDbRating":6})", nullptr, 0.6, -1, -1},
  };
  for (const ScoreCase& c : cases) {
    const TitleRatings r = ratings_of(c);
    EXPECT_DOUBLE_EQ(r.imdb, c.imdb) << c.record;
    EXPECT_DOUBLE_EQ(r.rt, c.rt) << c.record;
    EXPECT_DOUBLE_EQ(r.metacritic, c.metacritic) << c.record;
  }
}

TEST(TitleRatings, OmdbValuesOfEachShape) {
  json::Doc omdb = parse_json(R"({"Ratings":[{"Source":"Rotten Tomatoes","Value":"150%"},
      {"Source":"Metacritic","Value":"120/100"},{"Source":"Internet Movie Database","Value":"7/0"}]})");
  // A percentage has no upper bound in the model (pages clamp when they draw it); a
  // fraction does; a zero scale gives nothing.
  EXPECT_DOUBLE_EQ(rating_from_omdb(&omdb.root(), SOURCE_ROTTEN), 1.5);
  EXPECT_DOUBLE_EQ(rating_from_omdb(&omdb.root(), SOURCE_METACRITIC), 1);
  EXPECT_DOUBLE_EQ(rating_from_omdb(&omdb.root(), SOURCE_IMDB), -1);
  EXPECT_DOUBLE_EQ(rating_from_omdb(nullptr, SOURCE_IMDB), -1);

  json::Doc basics = parse_json(R"({"Ratings":{"Metacritic":0,"Rotten Tomatoes":"x","Internet Movie Database":true}})");
  for (const std::string_view source : {SOURCE_IMDB, SOURCE_ROTTEN, SOURCE_METACRITIC})
    EXPECT_DOUBLE_EQ(rating_of(&basics.root(), source), -1) << source;
}

TEST(TitleRatings, ValueRuleAndFacts) {
  json::Doc omdb = parse_json(R"({"Rated":"PG-13","Released":"N/A","Country":"USA","Actors":["a"],"Awards":"n/a",
      "BoxOffice":"","Writer":3})");
  EXPECT_EQ(omdb_str(&omdb.root(), "Rated"), "PG-13");
  EXPECT_EQ(omdb_str(&omdb.root(), "Actors"), "");
  EXPECT_FALSE(omdb_str(&omdb.root(), "Released"));
  EXPECT_FALSE(omdb_str(&omdb.root(), "Writer"));
  EXPECT_FALSE(omdb_str(nullptr, "Rated"));
  json::Doc doc;
  EXPECT_EQ(json::write(det_spec(doc, &omdb.root())).value(), R"({"rated":"PG-13","actors":"","country":"USA"})");
  EXPECT_EQ(json::write(det_spec(doc, nullptr)).value(), "{}");
  EXPECT_FALSE(det_omdb(std::string_view("[1]")));
  EXPECT_FALSE(det_omdb(std::string_view(" {}")));
}
