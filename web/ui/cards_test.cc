/*
 * Checks the tiles through the markup they produce, and the continue-watching helpers through
 * their return values. Most cards are drawn by quor_card, so pattern, id and shape are tested
 * together, and HtmlProbe reads the result by XPath. The last test covers reading the watched ids
 * from a progress answer.
 */
#include "web/ui/cards.h"

#include <gtest/gtest.h>

#include "tests/support/html_probe.h"
#include "tests/support/web_env.h"
#include "web/ui/ui.h"
#include "web/ui/watched_marks.h"

namespace quor::web {

namespace {

// Dereferences the parse result unchecked, so the literals must be valid JSON.
quor::json::Doc parse(std::string_view text) { return *quor::json::Doc::parse(text); }

// The document is a temporary that lives until quor_card returns, and the string handed back no
// longer depends on it.
std::string draw(std::string_view json, int type, std::string_view pattern, const card_extras* extras = nullptr) {
  sbuf sb;
  quor_card(sb, parse(json).root(), type, pattern, extras);
  return sb.str();
}

}  // namespace

TEST(TvCards, PosterLinksUnderThePrefixAndEscapesText) {
  WebEnv env;
  // Set before drawing, because the prefix is put in front while the link is built.
  env.set("HTTP_X_FORWARDED_PREFIX", "/media");
  const HtmlProbe card(draw(R"({"imDbId":"tt1375666","title":"Tom & \"Jerry\" <3","year":2010,"duration":148,
      "genres":["Action"],"posterUrl":"https://i/t/p/original/p.jpg","inDraveQuor":true,"inHighSpeed":true})",
                            QUOR_SHELF_POSTER, "/title?id=%s"));
  EXPECT_EQ(card.attr("//a", "class"), "quor-card poster");
  EXPECT_EQ(card.attr("//a", "href"), "/media/title?id=tt1375666");
  // The probe returns decoded text, so getting the quotes, & and < back unchanged shows that they
  // were escaped in the markup. An unescaped quote or < would have broken the attribute or the
  // tag.
  EXPECT_EQ(card.attr("//a", "title"), "Tom & \"Jerry\" <3");
  EXPECT_EQ(card.text("//span[@class='pc-title']"), "Tom & \"Jerry\" <3");
  EXPECT_EQ(card.attr("//span[@class='pc-art']/img", "src"), "https://i/t/p/w342/p.jpg");
  EXPECT_EQ(card.attrs("//span[@class='pc-dots']/i", "class"), (std::vector<std::string>{"pc-dot y", "pc-dot"}));
  // \xC2\xB7 is the UTF-8 form of the middle dot that &middot; stands for.
  EXPECT_EQ(card.text("//span[@class='pc-sub']"), "2010 \xC2\xB7 148 min \xC2\xB7 Action");
}

TEST(TvCards, NoPatternMeansTheHomeLinkAndNoArtMeansThePlaceholder) {
  const HtmlProbe card(draw(R"({"imDbId":"tt9","title":""})", QUOR_SHELF_POSTER, ""));
  EXPECT_EQ(card.attr("//a", "href"), "/");
  // The id may serve as the tooltip, while the placeholder checked next stays blank when there is
  // no title.
  EXPECT_EQ(card.attr("//a", "title"), "tt9");
  EXPECT_EQ(card.text("//span[@class='pc-ph']"), "") << "no title to show; never the id";
  EXPECT_EQ(HtmlProbe(draw(R"({"imDbId":"tt9","title":"Gone"})", QUOR_SHELF_POSTER, "")).text("//span[@class='pc-ph']"),
            "Gone");
  EXPECT_EQ(card.count("//span[@class='pc-dots']"), 0);
  EXPECT_EQ(card.count("//span[@class='pc-sub']"), 0);
  // With neither title nor id nothing is drawn at all, not even an empty link.
  EXPECT_EQ(draw(R"({"year":1})", QUOR_SHELF_POSTER, "/t?%s"), "");
}

TEST(TvCards, LandscapeProgressBadgeAndPicture) {
  const char* json = R"({"imDbId":"tt1","title":"T","posterUrl":"https://i/t/p/original/p.jpg",
      "pictureUrl":"https://i/t/p/original/wide.jpg"})";
  card_extras extras;
  extras.badge = "S2 E4";
  extras.sub = "12 min left";
  // Rounds to 0 percent, so the width below must come from the lower limit of 2.
  extras.progress = 0.004;
  const HtmlProbe card(draw(json, QUOR_SHELF_LANDSCAPE, "/title?id=%s", &extras));
  EXPECT_EQ(card.attr("//span[@class='pc-art']/img", "src"), "https://i/t/p/w780/wide.jpg");
  EXPECT_EQ(card.text("//span[@class='pc-badge']"), "S2 E4");
  EXPECT_EQ(card.attr("//span[@class='pc-progress']/i", "style"), "width:2%");
  // The record has no year, duration or genres, so this line can only come from the extras.
  EXPECT_EQ(card.text("//span[@class='pc-sub']"), "12 min left");
  // Without extras the same record gets no progress bar, not one of width 0.
  const HtmlProbe plain(draw(json, QUOR_SHELF_LANDSCAPE, "/title?id=%s"));
  EXPECT_EQ(plain.count("//span[@class='pc-progress']"), 0);
}

TEST(TvCards, ProgressPercent) {
  // The cases sit on the edges: 0.425 gives 42.5 and rounds up to 43, 0.0 is lifted to 2, and 1.0
  // is not above 1 but reaches 100 by rounding.
  const std::pair<double, int> cases[] = {{0.004, 2}, {1.5, 100}, {0.425, 43}, {0.0, 2}, {1.0, 100}, {0.18, 18}};
  for (const auto& [progress, pct] : cases) EXPECT_EQ(card_progress_percent(progress), pct) << progress;
}

TEST(TvCards, PersonTiles) {
  card_extras actor;
  actor.sub = "Actor";
  // Badge and progress are filled in on purpose: a person tile must use the sub-line and leave
  // both out.
  actor.badge = "ignored";
  actor.progress = 0.5;
  const HtmlProbe p(
      draw(R"({"name":"","title":"Named By Title","imdb":"nm1","profile":"https://i/t/p/original/f.jpg"})",
           QUOR_SHELF_PERSON, "/person?id=%s", &actor));
  EXPECT_EQ(p.attr("//a", "class"), "quor-card person");
  EXPECT_EQ(p.attr("//a", "href"), "/person?id=nm1");
  EXPECT_EQ(p.text("//span[@class='pc-title']"), "Named By Title");
  EXPECT_EQ(p.text("//span[@class='pc-sub']"), "Actor");
  EXPECT_EQ(p.count("//span[@class='pc-badge'] | //span[@class='pc-progress'] | //span[@class='pc-dots']"), 0);
  // A picture alone does not make a tile; it takes a name or an id.
  EXPECT_EQ(draw(R"({"profile":"x"})", QUOR_SHELF_PERSON, "/person?id=%s"), "");
}

TEST(TvCards, ClassicStyleDrawsTheCardModulesCard) {
  sbuf sb;
  // The style is passed in, so the test does not depend on the visitor's setting. The empty href
  // must still give a link, to the home page.
  quor_card_poster_as(sb, parse(R"({"imDbId":"tt1","title":"T"})").root(), "", nullptr, 1);
  const HtmlProbe card(sb.view());
  EXPECT_EQ(card.attr("//a", "class"), "dvc-card");
  EXPECT_EQ(card.attr("//a", "href"), "/");
}

TEST(TvCards, ContinueSubLineCountsSecondsLeft) {
  // 5400 - 600 leaves 4800 seconds, which is exactly 80 minutes, so rounding up must not add one.
  // The next case has 61 seconds left and must give 2.
  EXPECT_EQ(card_continue_sub(parse(R"({"position":600,"duration":5400})").root()), "80 min left");
  EXPECT_EQ(card_continue_sub(parse(R"({"position":0,"duration":61})").root()), "2 min left");
  EXPECT_EQ(card_continue_sub(parse(R"({"duration":148})").root()), "") << "an ordinary card: minutes, no position";
  // A position past the end gives no text instead of a negative number of minutes.
  EXPECT_EQ(card_continue_sub(parse(R"({"position":90,"duration":60})").root()), "");
}

// A continue card resumes exactly its episode: season 0 (the specials) is a season like
// any other, while a movie (season 0, episode 0) names none.
TEST(TvCards, ContinueCardsResumeTheirEpisode) {
  // Link and badge are checked from the same record, since both depend on season and episode and
  // must agree. The cases cover the specials, an episode without a position, a movie with zeros
  // and a record with an id alone.
  struct Case {
    const char* card;
    const char* href;
    const char* badge;
  } cases[] = {
      {R"({"imDbId":"tt7","season":0,"episode":2,"position":90})", "/watch?id=tt7&s=0&e=2&t=90", "S0 E2"},
      {R"({"imDbId":"tt7","season":3,"episode":1})", "/watch?id=tt7&s=3&e=1", "S3 E1"},
      {R"({"imDbId":"tt8","season":0,"episode":0,"position":600})", "/watch?id=tt8&t=600", ""},
      {R"({"imDbId":"tt8"})", "/watch?id=tt8", ""},
  };
  for (const Case& c : cases) {
    const auto card = parse(c.card);
    EXPECT_EQ(card_resume_href(card.root()), c.href) << c.card;
    EXPECT_EQ(card_continue_extras(card.root()).badge, c.badge) << c.card;
  }
}

}  // namespace quor::web

TEST(Cards, WatchedIdsOfTheProgressAnswer) {
  const auto answer = quor::json::Doc::parse(R"({"ok":true,"watched":["tt1","tt2",3,"tt1"]})");
  // The number 3 is skipped because ids are strings, and the repeated "tt1" appears once in the
  // set.
  EXPECT_EQ(quor::web::quor_watched_ids_from(answer->root()), (std::set<std::string>{"tt1", "tt2"}));
  // An answer that is not an object gives an empty set.
  EXPECT_TRUE(quor::web::quor_watched_ids_from(quor::json::Doc::parse("[]")->root()).empty());
}
