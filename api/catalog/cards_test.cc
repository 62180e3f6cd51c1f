/*
 * Tests card building from literal basics objects, then the functions that fetch basics through a
 * scripted upstream server. The first group compares whole cards as written JSON, or parses them
 * again to look at single members; the second also checks which ids were requested, and how often.
 * Availability sets are built by hand, so the marks depend only on the ids listed in each test.
 */
#include "api/catalog/cards.h"

#include <gtest/gtest.h>

#include "tests/support/catalog_fixture.h"
#include "tests/support/parse_json.h"

namespace quor::api {

namespace json = quor::json;
using quor::test::CatalogTest;

namespace {

using quor::test::parse_json;

// Ids in the first list give the "inDraveQuor" mark, those in the second "inHighSpeed".
avail_sets sets_with(std::vector<std::string> quor, std::vector<std::string> fast) {
  avail_sets sets;
  sets.quor_ids = std::move(quor);
  sets.fast_ids = std::move(fast);
  sets.loaded = true;
  return sets;
}

// Written text shows member order and repeated names, which a lookup by name would hide. The
// basics document ends with this function, so the card is written out before it returns.
std::string card_text(std::string_view basics_json, std::string_view id, const avail_sets* sets) {
  json::Doc basics = parse_json(basics_json);
  json::Doc doc;
  const json::Value card = card_from_basics(doc, &basics.root(), id, sets);
  return json::write(card).value_or("(unwritable)");
}

}  // namespace

TEST(CardFromBasics, ReplacedMembersMoveToTheEndAndGapsAreFilled) {
  const avail_sets sets = sets_with({"tt7"}, {});
  // No id is passed, so tt7 comes from the basics and finds its mark. "Title" and the null year
  // stay untouched, "Drama" is no array and becomes [], and "0.75" becomes 7.5. Members that are
  // set end up behind "extra", in the order in which they are set.
  EXPECT_EQ(card_text(R"({"imdb":"old","imDbId":"tt7","Title":"Upper","title":"Lower","year":null,"genres":"Drama",
      "Ratings":{"Internet Movie Database":"0.75"},"posterUrl":"","pictureUrl":"https://x/p.jpg","rating":3,"extra":1})",
                      "", &sets),
            R"({"Title":"Upper","title":"Lower","year":null,"Ratings":{"Internet Movie Database":"0.75"},"extra":1,)"
            R"("imDbId":"tt7","imdb":"tt7","poster":"https:\/\/x\/p.jpg","posterUrl":"https:\/\/x\/p.jpg",)"
            R"("pictureUrl":"https:\/\/x\/p.jpg","plot":"","duration":0,"isTVShow":false,"genres":[],"rating":7.5,)"
            R"("tv":0,"inDraveQuor":true,"inHighSpeed":false,"hosted":1})");

  // Both "imDbId" members give way to a single one with the id passed in. The flag keeps its 1
  // while "tv" is derived from it, and the 5 under "ratings" is replaced by an empty object.
  EXPECT_EQ(card_text(R"({"isTVShow":1,"imDbId":"x","imDbId":"y","genres":["G"],"ratings":5})", "tt3", nullptr),
            R"({"isTVShow":1,"genres":["G"],"imDbId":"tt3","imdb":"tt3","poster":"","posterUrl":"","pictureUrl":"",)"
            R"("title":"","plot":"","year":0,"duration":0,"ratings":{},"rating":0.0,"tv":1,)"
            R"("inDraveQuor":false,"inHighSpeed":false,"hosted":0})");
}

TEST(CardFromBasics, WithoutBasicsEverythingIsEmpty) {
  // The marks depend on the id alone, so a title without basics can still be hosted.
  const avail_sets sets = sets_with({}, {"tt9"});
  json::Doc doc;
  EXPECT_EQ(json::write(card_from_basics(doc, nullptr, "tt9", &sets)).value(),
            R"({"imDbId":"tt9","imdb":"tt9","poster":"","posterUrl":"","pictureUrl":"","title":"","plot":"",)"
            R"("year":0,"duration":0,"isTVShow":false,"genres":[],"ratings":{},"rating":0.0,"tv":0,)"
            R"("inDraveQuor":false,"inHighSpeed":true,"hosted":1})");
  json::Doc not_an_object = parse_json("[1]");
  // The first 25 characters reach just past both empty ids, which is enough to show that an array
  // counts as no basics.
  EXPECT_EQ(json::write(card_from_basics(doc, &not_an_object.root(), "", nullptr)).value().substr(0, 25),
            R"({"imDbId":"","imdb":"","p)");
}

// A null "posterUrl" gives way to "PosterUrl", whereas an empty text or the number 7 leads to the
// picture. The fallback goes one way: "pictureUrl" is never filled from the poster.
TEST(CardFromBasics, PosterFallsBackToThePicture) {
  const struct {
    const char* basics;
    const char* poster;
    const char* picture;
  } cases[] = {
      {R"({"posterUrl":"P","pictureUrl":"L"})", "P", "L"},
      {R"({"posterUrl":"","pictureUrl":"L"})", "L", "L"},
      {R"({"posterUrl":null,"PosterUrl":"P2","PictureUrl":"L2"})", "P2", "L2"},
      {R"({"posterUrl":7,"PictureUrl":"L2"})", "L2", "L2"},
      {R"({"posterUrl":""})", "", ""},
      {R"({"pictureUrl":5})", "", ""},
  };
  for (const auto& c : cases) {
    json::Doc card = parse_json(card_text(c.basics, "tt1", nullptr));
    EXPECT_EQ(json::as_view(card.root()["poster"]), c.poster) << c.basics;
    EXPECT_EQ(json::as_view(card.root()["posterUrl"]), c.poster) << c.basics;
    EXPECT_EQ(json::as_view(card.root()["pictureUrl"]), c.picture) << c.basics;
  }
}

// Fractions count both as numbers and as text, also with spaces around them. Another source's
// rating, text without a number, "nan", true and an array in place of the ratings object all give
// 0.
TEST(CardFromBasics, RatingIsTheImdbFractionTimesTen) {
  const struct {
    const char* basics;
    double rating;
  } cases[] = {
      {R"({"ratings":{"Internet Movie Database":"0.81"}})", 8.1},
      {R"({"ratings":{"Internet Movie Database":0.75}})", 7.5},
      {R"({"Ratings":{"Internet Movie Database":1}})", 10},
      {R"({"ratings":null,"Ratings":{"Internet Movie Database":"  0.5 "}})", 5},
      {R"({"ratings":{"Rotten Tomatoes":0.9}})", 0},
      {R"({"ratings":{"Internet Movie Database":"n\/a"}})", 0},
      {R"({"ratings":{"Internet Movie Database":"nan"}})", 0},
      {R"({"ratings":{"Internet Movie Database":true}})", 0},
      {R"({"ratings":[0.9]})", 0},
  };
  for (const auto& c : cases) {
    json::Doc card = parse_json(card_text(c.basics, "tt1", nullptr));
    // A rating is a double even when it is whole, so it is written as 0.0 or 10.0 and read back as
    // a double; an integer 0 would fail here.
    ASSERT_TRUE(card.root()["rating"].IsDouble()) << c.basics;
    EXPECT_DOUBLE_EQ(card.root()["rating"].GetDouble(), c.rating) << c.basics;
  }
}

// Numbers other than 0 count as true, but the text "yes" does not. A null under the first name
// lets the second one decide.
TEST(CardFromBasics, SeriesFlagAndMarks) {
  const avail_sets sets = sets_with({"tt1"}, {"tt1"});
  const struct {
    const char* basics;
    int tv;
  } cases[] = {{R"({"isTVShow":true})", 1},
               {R"({"IsTVShow":2})", 1},
               {R"({"isTVShow":0})", 0},
               {R"({"isTVShow":"yes"})", 0},
               {R"({"isTVShow":null,"IsTVShow":true})", 1}};
  for (const auto& c : cases) {
    json::Doc card = parse_json(card_text(c.basics, "tt1", &sets));
    EXPECT_EQ(card.root()["tv"].GetInt(), c.tv) << c.basics;
    EXPECT_TRUE(card.root()["inDraveQuor"].GetBool());
    EXPECT_TRUE(card.root()["inHighSpeed"].GetBool());
    // "hosted" is a flag and not a sum: with both marks set it is still 1.
    EXPECT_EQ(card.root()["hosted"].GetInt(), 1);
  }
}

TEST(CardsFind, FindsTheFirstObjectByEitherIdName) {
  // The number 5 is skipped as it is no object. Two objects share the id tt1 under different
  // names, and the member "n" tells which one was found: the earlier.
  json::Doc arr = parse_json(R"([5,{"IMDbId":"tt1","n":1},{"imDbId":"tt1","n":2},{"imDbId":null,"IMDbId":"tt2"}])");
  ASSERT_TRUE(cards_find(&arr.root(), "tt1"));
  EXPECT_EQ(cards_find(&arr.root(), "tt1")->operator[]("n").GetInt(), 1);
  EXPECT_TRUE(cards_find(&arr.root(), "tt2"));
  EXPECT_FALSE(cards_find(&arr.root(), "tt3"));
  EXPECT_FALSE(cards_find(&arr.root(), ""));
  EXPECT_FALSE(cards_find(nullptr, "tt1"));
  // The root has to be an array; a lone object is not searched even though its id matches.
  json::Doc obj = parse_json(R"({"imDbId":"tt1"})");
  EXPECT_FALSE(cards_find(&obj.root(), "tt1"));
}

class Cards : public CatalogTest {
 protected:
  void SetUp() override {
    // This override replaces the base class's SetUp, so that has to be called here before the
    // basics replies are added.
    CatalogTest::SetUp();
    quor::test::serve_fake_basics(up);
  }
};

TEST_F(Cards, ArrayKeepsDistinctValidIdsInOrderAndLeavesOutTitlesWithoutBasics) {
  // The reply ignores what was asked: it comes in reverse order and lacks tt3, so the order of the
  // cards can only come from the ids text.
  up.on_call("/api/AAA/GetMovieBasics", [](const quor::test::UpstreamRequest&) {
    return quor::test::UpstreamAnswer{.body = quor::test::fake_basics_reply("ids=tt2,tt1")};
  });
  json::Doc doc;
  // The space before tt2, the repeated tt1 and "bad" are gone before the request is made, which
  // leaves tt1,tt2,tt3.
  const json::Value cards = cards_array(doc, "tt1, tt2,tt1,bad,tt3", 0, nullptr);
  ASSERT_EQ(up.requests().size(), 1u);
  EXPECT_TRUE(up.requests()[0].target.starts_with("/api/AAA/GetMovieBasics?ids=tt1,tt2,tt3&"))
      << up.requests()[0].target;
  ASSERT_EQ(cards.Size(), 2u);  // tt3 has no basics
  EXPECT_EQ(json::as_view(cards[0]["imdb"]), "tt1");
  EXPECT_EQ(json::as_view(cards[1]["imdb"]), "tt2");
  EXPECT_EQ(json::as_view(cards[0]["title"]), "Title tt1");
}

// The limit counts distinct ids and is applied before the fetch, so the second tt1 uses up no
// place and tt3 is never requested.
TEST_F(Cards, ArrayStopsAtTheMaximum) {
  json::Doc doc;
  const json::Value cards = cards_array(doc, "tt1,tt1,tt2,tt3", 2, nullptr);
  EXPECT_EQ(cards.Size(), 2u);
  EXPECT_TRUE(up.requests().at(0).target.starts_with("/api/AAA/GetMovieBasics?ids=tt1,tt2&"));
  EXPECT_EQ(cards_array(doc, "", 0, nullptr).Size(), 0u);
  EXPECT_EQ(cards_array(doc, "x,y", 0, nullptr).Size(), 0u);
  // Neither the empty text nor "x,y" holds a title id, so the count is still that of the first
  // call.
  EXPECT_EQ(up.requests().size(), 1u);
}

TEST_F(Cards, SingleCardFetchesItsBasics) {
  const avail_sets sets = sets_with({"tt5"}, {});
  json::Doc doc;
  const json::Value card = card_for_id(doc, "tt5", &sets);
  EXPECT_EQ(json::as_view(card["title"]), "Title tt5");
  EXPECT_TRUE(card["inDraveQuor"].GetBool());

  const json::Value empty = card_for_id(doc, "", &sets);
  EXPECT_EQ(json::as_view(empty["imdb"]), "");
  // The card of an empty id is made without asking upstream.
  EXPECT_EQ(up.requests().size(), 1u);

  up.set_default({.status = 500});
  // SetUp gave this path working replies, so it needs a failing one of its own besides the
  // default. tt6 was not fetched before, so no chunk file can answer for it, and the card keeps
  // its id with an empty title.
  up.on("/api/AAA/GetMovieBasics", {.status = 500});
  const json::Value without = card_for_id(doc, "tt6", &sets);
  EXPECT_EQ(json::as_view(without["imdb"]), "tt6");
  EXPECT_EQ(json::as_view(without["title"]), "");
}

}  // namespace quor::api
