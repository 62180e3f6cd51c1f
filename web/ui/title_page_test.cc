#include "web/ui/title_page.h"

#include <gtest/gtest.h>

#include "tests/support/html_probe.h"
#include "tests/support/web_env.h"

using namespace quor::web;

namespace {

constexpr const char* MOVIE = R"({"ok":true,"imdb":"tt1","title":"Rock & <Roll>","year":1999,"runtime":148,
  "poster":"https://img/t/p/original/p.jpg","backdrop":"","tagline":"","logo":null,
  "trailerUrl":"https://www.youtube.com/watch?v=x%26y","ratings":{"imdb":0.81,"rt":1.5,"metacritic":-1},
  "spec":{"rated":"R","released":"01 Jan 1999","country":"USA"},"genreList":["Drama","Crime"],
  "providers":[{"id":"8","name":"Flix","logo":"","type":"flatrate","priority":1}],
  "cast":[{"name":"Ann Lee","id":"nm0000001","photo":"https://i/a.jpg","character":"Director","director":true},
          {"name":"Bo Ray","id":"Bo Ray & Co","photo":"","character":"Hero","director":false}],
  "gallery":[{"url":"g1","width":2,"height":1,"language":""}],
  "similar":[{"imDbId":"tt2","title":"Two"}],"similarTitle":"Similar to \u2013 Rock","collection":null,
  "info":[{"key":"Released","value":"01 Jan 1999"},{"key":"Runtime","value":"148 min"}]})";

constexpr const char* SERIES = R"({"ok":true,"imdb":"tt5","title":"Night","isTVShow":true,"yearRange":"2019 \u2013",
  "seasonCount":2,"season":0,"seasons":[
    {"season":0,"label":"Season 0","episodes":[{"index":1,"label":"1. Special","canPlay":true}]},
    {"season":1,"label":"Season 1","episodes":[{"index":1,"label":"1. Pilot","canPlay":false}]}]})";

std::string content(std::string_view json, std::string_view tab = "") {
  const auto doc = quor::json::Doc::parse(json);
  EXPECT_TRUE(doc);
  sbuf sb;
  quor_title_content(sb, doc->root(), tab);
  return sb.str();
}

}  // namespace

TEST(TitlePage, MovieHeroButtonsAndSections) {
  WebEnv env;
  const HtmlProbe p(content(MOVIE));
  EXPECT_EQ(p.text("//h1[@class='detail-title']"), "Rock & <Roll>");
  EXPECT_EQ(p.texts("//div[@class='detail-meta']/span[not(@class)]"), (std::vector<std::string>{"1999", "148 min", "R"}));
  EXPECT_EQ(p.texts("//div[@class='chips']/span[@class='chip']"), (std::vector<std::string>{"Drama", "Crime"}));
  // A percentage above 100 is drawn as the full mark.
  EXPECT_EQ(p.texts("//div[@class='ratings-row']/span"), (std::vector<std::string>{"8.1/10 IMDb", "100%RT"}));
  EXPECT_EQ(p.attr("//div[@class='detail-actions']/a[1]", "href"), "/watch?id=tt1");
  EXPECT_EQ(p.attr("//a[normalize-space()='Trailer']", "target"), "_blank");
  EXPECT_EQ(p.attr("//a[normalize-space()='Trailer']", "rel"), "noopener noreferrer");
  EXPECT_EQ(p.attr("//div[@class='detail-actions']/form[.//input[@name='id']/@value='tt1']", "method"), "post")
      << "the watchlist toggle posts the title's id";
  EXPECT_EQ(p.attr("//div[@class='detail-actions']//button[@type='submit']", "aria-pressed"), "false");
  EXPECT_EQ(p.count("//iframe"), 0);
  // The facts: the model's rows, then the OMDb facts they do not repeat.
  EXPECT_EQ(p.texts("//dl[@class='info-grid']//dt"), (std::vector<std::string>{"Released", "Runtime", "Rated", "Country"}));
  EXPECT_EQ(p.text("//span[@class='chip provider']"), "Flix");
  EXPECT_EQ(p.text("(//h2[@class='shelf-title'])[2]"), "Similar to \u2013 Rock");
  EXPECT_EQ(p.attr("//div[@class='shelf-row poster']/a", "href"), "/title?id=tt2");
  EXPECT_EQ(p.count("//div[@class='gallery']/img"), 1);
}

// Only a title that can be played asks for its prewarm once the page has loaded.
TEST(TitlePage, APlayableTitleAsksForItsPrewarm) {
  WebEnv env;
  env.set("HTTP_X_FORWARDED_PREFIX", "/media");
  std::string playable = SERIES;
  playable.insert(playable.find("\"seasons\""), "\"playable\":true,");
  const HtmlProbe p(content(playable));
  EXPECT_EQ(p.attr("//div[@data-prewarm]", "data-prewarm"), "/media/prewarm");
  EXPECT_EQ(p.attr("//div[@data-prewarm]", "data-id"), "tt5");
  EXPECT_EQ(HtmlProbe(content(MOVIE)).count("//*[@data-prewarm]"), 0) << "no \"playable\": nothing to warm";
}

TEST(TitlePage, CastCardsLinkToPeopleWithEncodedIds) {
  WebEnv env;
  const HtmlProbe p(content(MOVIE));
  EXPECT_EQ(p.attrs("//div[@class='shelf-row person']/a", "href"),
            (std::vector<std::string>{"/person?id=nm0000001", "/person?id=Bo%20Ray%20%26%20Co"}));
  EXPECT_EQ(p.attr("//div[@class='shelf-row person']/a[1]//img", "src"), "https://i/a.jpg");
  EXPECT_EQ(p.texts("//div[@class='shelf-row person']//span[@class='pc-sub']"),
            (std::vector<std::string>{"Director", "Hero"}));
}

TEST(TitlePage, SeriesTabsAndSeasonChips) {
  WebEnv env;
  const HtmlProbe overview(content(SERIES, "nonsense"));
  EXPECT_EQ(overview.attrs("//nav[@class='tabs']/a", "href"),
            (std::vector<std::string>{"/title?id=tt5&season=0&tab=overview", "/title?id=tt5&season=0&tab=episodes",
                                      "/title?id=tt5&season=0&tab=cast"}));
  EXPECT_EQ(overview.text("//nav[@class='tabs']/a[@aria-current='page']"), "Overview");
  EXPECT_EQ(overview.count("//article[@class='ep-row']"), 0);

  const HtmlProbe episodes(content(SERIES, "episodes"));
  EXPECT_EQ(episodes.text("//nav[@class='tabs']/a[@aria-current='page']"), "Episodes");
  EXPECT_EQ(episodes.texts("//nav[@aria-label='Seasons']//a[@class='chip']"),
            (std::vector<std::string>{"Specials", "Season 1"}));
  EXPECT_EQ(episodes.attr("//nav[@aria-label='Seasons']//a[@aria-current='page']", "href"),
            "/title?id=tt5&season=0&tab=episodes");
  EXPECT_EQ(episodes.attr("(//nav[@aria-label='Seasons']//a)[2]", "href"), "/title?id=tt5&season=1&tab=episodes");
  EXPECT_EQ(episodes.text("//div[@class='ep-title']"), "1. Special");
  EXPECT_EQ(episodes.attr("//article[@class='ep-row']/a", "href"), "/watch?id=tt5&s=0&e=1");
}

TEST(TitlePage, NotATitleAndNotFound) {
  WebEnv env;
  EXPECT_EQ(HtmlProbe(content("[]")).text("//h1"), "Nothing to show");
  const std::string answer = quor_title_not_found_answer("No <such> title.");
  EXPECT_TRUE(answer.starts_with("Status: 404\r\n")) << answer.substr(0, 40);
  const HtmlProbe p(answer_body(answer));
  EXPECT_EQ(p.text("//h1"), "Title not found");
  EXPECT_EQ(p.text("//div[@class='quor-empty']/p"), "No <such> title.");
  EXPECT_EQ(p.attr("//a[normalize-space()='Search the catalogue']", "href"), "/search");
}
