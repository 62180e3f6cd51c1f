/*
 * Tests the person page, the search page and the search field in the shared navigation. Models are
 * written as JSON text, drawn by the real page functions and queried with XPath; person_bio_split
 * and search_href are also called directly.
 */
#include "web/ui/person_page.h"

#include <gtest/gtest.h>

#include "tests/support/html_probe.h"
#include "tests/support/render_json.h"
#include "tests/support/web_env.h"
#include "web/ui/search_page.h"

using namespace quor::web;

namespace {

std::string person(const std::string& json, std::string_view id) {
  return quor::test::render_json(json, quor_person_page, id);
}

}  // namespace

TEST(PersonPage, DrawsPortraitFactsFoldedBiographyStillsAndFilmography) {
  WebEnv env;
  std::string bio;
  // Sixty pieces make 650 bytes, just over the 600 that are shown unfolded, and each carries
  // markup that must be escaped.
  for (int i = 0; i < 60; ++i) bio += "word" + std::to_string(i) + " <x> ";
  const std::string html =
      person(R"({"ok":true,"name":"Ann <Lee>","profile":"https://img/p.jpg","birthday":"1970-01-01",
      "placeOfBirth":"Oslo","deathday":null,"knownForDepartment":"Acting","biography":")" +
                 bio + R"(",
      "stills":["https://img/1.jpg","https://img/2.jpg"],"filmographyTotal":50,"page":3,"pages":3,
      "cards":[{"imDbId":"tt1","title":"One"}]})",
             "Ann Lee");
  EXPECT_EQ(html.find("<Lee>"), std::string::npos);
  EXPECT_EQ(html.find("<x>"), std::string::npos);
  const HtmlProbe p(html);
  // The probe decodes entities, so the name reads as written in the model although the raw HTML
  // holds no "<Lee>".
  EXPECT_EQ(p.text("//h1"), "Ann <Lee>");
  EXPECT_EQ(p.text("//dl[contains(@class,'person-facts')]//dd"), "1970-01-01 \xC2\xB7 Oslo");
  EXPECT_EQ(p.count("//dt[.='Died']"), 0);
  EXPECT_EQ(p.count("//div[@class='person-bio']/details/summary"), 1);
  EXPECT_EQ(p.count("//div[@class='person-stills']/img"), 2);
  // The link keeps the id that was asked for, "Ann Lee", not the model's name. Page 3 of 3 has a
  // previous page, 2, and no next one.
  EXPECT_EQ(p.attr("//nav[@class='pager']//a[@rel='prev']", "href"), "/person?id=Ann%20Lee&page=2");
  EXPECT_EQ(p.count("//nav[@class='pager']//*[@rel='next']"), 0);
}

TEST(PersonPage, BiographyFoldsOnlyWhenLongAndNeverInsideACharacter) {
  EXPECT_TRUE(person_bio_split("short text").second.empty());
  // 700 bytes without a space are cut at byte 480, which leaves 220 for the rest.
  const std::string accents(700, 'a');
  std::string wide;
  for (int i = 0; i < 400; ++i) wide += "\xC3\xA9";  // no spaces: the cut falls back to a character edge
  const auto [lead, rest] = person_bio_split(wide);
  // Each character here takes two bytes, so an odd length would mean a split one.
  EXPECT_EQ(lead.size() % 2, 0u);
  // No space is dropped at such a cut, so the two parts join to the full text.
  EXPECT_EQ(std::string(lead) + std::string(rest), wide);
  EXPECT_FALSE(person_bio_split(accents).second.empty());
}

TEST(SearchPage, FocusesAnEmptyFieldAndKeepsTheQueryWhenNothingIsFound) {
  WebEnv env;
  env.set("QUOR_AUTH", "none");  // an open site: the whole shell
  {
    sbuf sb;
    // A null model with an empty query is the page before any search.
    quor_search_page(sb, nullptr, "");
    const HtmlProbe p(sb.str());
    EXPECT_EQ(p.count("//input[@id='quorSearchPage'][@autofocus]"), 1);
    EXPECT_EQ(p.text("//nav[@class='quor-nav']//a[@aria-current='page']"), "Search");
  }
  // `none` owns the parsed document and must stay alive while the page reads its root.
  const auto none = quor::json::Doc::parse(R"({"ok":true,"query":"a 'b' <c>","total":0,"cards":[]})");
  sbuf sb;
  quor_search_page(sb, &none->root(), "a 'b' <c>");
  const HtmlProbe p(sb.str());
  EXPECT_EQ(p.attr("//input[@id='quorSearchPage']", "value"), "a 'b' <c>");
  EXPECT_EQ(p.count("//input[@id='quorSearchPage'][@autofocus]"), 0);
  EXPECT_EQ(p.text("//div[@class='quor-empty']/h1"), "Nothing found");
  // The "&" must become %26, or it would start a new parameter.
  EXPECT_EQ(search_href("a b&c", 2), "/search?q=a%20b%26c&page=2");
}

TEST(PageShell, EveryPageHasTheSearchFieldInItsNavigation) {
  WebEnv env;
  env.set("QUOR_AUTH", "none");  // an open site: the whole shell
  env.set("HTTP_X_FORWARDED_PREFIX", "/media");
  sbuf sb;
  // The search page serves as the example, since the navigation comes from the shared shell.
  quor_search_page(sb, nullptr, "");
  const HtmlProbe p(sb.str());
  EXPECT_EQ(p.attr("//nav[@class='quor-nav']//form[@role='search']", "action"), "/media/search");
  EXPECT_EQ(p.attr("//nav[@class='quor-nav']//form[@role='search']", "method"), "get");
  EXPECT_EQ(p.attr("//nav[@class='quor-nav']//input[@id='quorSearch']", "name"), "q");
}

// A filmography whose cards could not all be fetched says so in a viewer's words.
TEST(PersonPage, ADegradedFilmographySaysThatSomeTitlesAreMissing) {
  WebEnv env;
  // The model's own degradedReason must not appear; the page uses its fixed wording for viewers.
  const HtmlProbe p(person(R"({"ok":true,"name":"Ann","filmographyTotal":24,"page":1,"pages":1,"cards":[],)"
                           R"("degraded":true,"degradedReason":"some card details are missing"})",
                           "Ann"));
  EXPECT_EQ(p.text("//p[contains(@class,'quor-degraded')]"),
            "Some titles could not be loaded just now. Reload the page in a moment to see them all.");
}
