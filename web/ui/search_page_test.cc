/*
 * Renders the search page from literal JSON answers and checks the HTML with XPath queries. The
 * cases cover which sections appear, what an empty answer offers and how an incomplete one is
 * worded. The tests create a WebEnv before they render, and the first one also sets a site prefix
 * to see it in the links.
 */
#include "web/ui/search_page.h"

#include <gtest/gtest.h>

#include "tests/support/html_probe.h"
#include "tests/support/render_json.h"
#include "tests/support/web_env.h"

using namespace quor::web;

namespace {

// The model is handed on by address, so the page is drawn with an answer in hand; the query
// argument matters only when the JSON has no "query".
HtmlProbe page(std::string_view json, std::string_view query) {
  return HtmlProbe(quor::test::render_json(
      json, [](sbuf& sb, const quor::json::Value& m, std::string_view q) { quor_search_page(sb, &m, q); }, query));
}

// A complete answer with nothing in it: the lists are present but empty, which must count the same
// as missing ones.
constexpr std::string_view kEmpty =
    R"({"ok":true,"query":"q","page":1,"pages":1,"total":0,"cards":[],"people":[],"genres":[],"year":null,)"
    R"("yearTotal":0,"yearCards":[],"suggestions":[]})";

}  // namespace

TEST(SearchPage, DrawsOnlyTheSectionsThatHoldSomething) {
  WebEnv env;
  env.set("HTTP_X_FORWARDED_PREFIX", "/media");
  // The checks after the loop pick cases by index (1 people, 2 genres, 3 year), so a new case
  // belongs at the end or those indexes must move.
  const struct {
    const char* model;
    std::vector<std::string> headings;
  } cases[] = {
      {R"({"query":"the","page":1,"pages":2,"total":61,"cards":[{"imDbId":"tt1","title":"One"}],"people":[],"genres":[]})",
       {"Titles"}},
      {R"({"query":"wren","total":0,"cards":[],"people":[{"name":"Wren <V>","imdb":"nm0000151","knownForDepartment":"Acting"}]})",
       {"People"}},
      {R"({"query":"dra","total":0,"people":[],"genres":[{"name":"Drama","id":"genre-drama"},{"name":"","id":"x"}]})",
       {"Genres"}},
      {R"({"query":"1966","total":1,"cards":[{"imDbId":"tt2","title":"Two"}],"year":1966,"yearTotal":75,)"
       R"("yearCards":[{"imDbId":"tt3","title":"Three"}],"genres":[{"name":"Drama","id":"genre-drama"}]})",
       {"Titles", "Genres", "Titles from 1966"}},
      // Another page of titles leaves the other sections to the first.
      {R"({"query":"1966","page":2,"pages":2,"total":61,"cards":[{"imDbId":"tt2","title":"Two"}],"year":1966,)"
       R"("yearTotal":1,"yearCards":[{"imDbId":"tt3","title":"Three"}]})",
       {"Titles"}},
  };
  for (const auto& c : cases) {
    // The query argument is empty on purpose: the page must take the text from the model, or it
    // would draw the hint and no headings.
    const HtmlProbe p = page(c.model, "");
    EXPECT_EQ(p.texts("//h2[@class='search-h']"), c.headings) << c.model;
    EXPECT_EQ(p.count("//div[@class='quor-empty']"), 0) << c.model;
  }
  const HtmlProbe person = page(cases[1].model, "");
  EXPECT_EQ(person.attr("//div[@class='search-people']/a", "href"), "/media/person?id=nm0000151");
  EXPECT_EQ(person.attr("//div[@class='search-people']/a", "title"), "Wren <V>");
  const HtmlProbe genre = page(cases[2].model, "");
  // The second genre of this case has an empty name, so a single link is expected.
  EXPECT_EQ(genre.attrs("//section[@aria-labelledby='searchGenres']//a", "href"),
            (std::vector<std::string>{"/media/browse?row=genre-drama"}));
  const HtmlProbe year = page(cases[3].model, "");
  EXPECT_EQ(year.text("//p[@class='search-sub']"), "The first 1 of 75 titles from 1966");
  EXPECT_EQ(year.attrs("//section[@aria-labelledby='searchYear']//a", "href"),
            (std::vector<std::string>{"/media/title?id=tt3"}));
  // The literal is split after \x9C because a hex escape takes in as many hex digits as follow,
  // and the digits of 1966 would become part of it.
  EXPECT_EQ(year.text("//p[@class='browse-sub']"),
            "1 title for \xE2\x80\x9C"
            "1966\xE2\x80\x9D");
}

TEST(SearchPage, NothingFoundOffersTheSuggestionsAsTitleLinks) {
  WebEnv env;
  const HtmlProbe none = page(kEmpty, "q");
  EXPECT_EQ(none.text("//div[@class='quor-empty']/h1"), "Nothing found");
  EXPECT_EQ(none.count("//p[@class='did-you-mean']"), 0);
  EXPECT_EQ(none.count("//h2[@class='search-h']"), 0);

  // The three suggestions differ in what they lack: the first is whole, the second has year 0 and
  // so gets no brackets, and the third has no id and must vanish without leaving a comma.
  const HtmlProbe offered = page(
      R"({"query":"embasy","total":0,"suggestions":[{"imDbId":"tt7","title":"An Embassy in <Ashcombe>","year":1966},)"
      R"({"imDbId":"tt8","title":"Embassy Row","year":0},{"imDbId":"","title":"No id"}]})",
      "embasy");
  EXPECT_EQ(offered.text("//div[@class='quor-empty']/h1"), "Nothing found");
  EXPECT_EQ(offered.text("//p[@class='did-you-mean']"), "Did you mean An Embassy in <Ashcombe> (1966), Embassy Row?");
  EXPECT_EQ(offered.attrs("//p[@class='did-you-mean']/a", "href"),
            (std::vector<std::string>{"/title?id=tt7", "/title?id=tt8"}));

  // With the query as the closest title spells it, a search for that comes first.
  const HtmlProbe corrected = page(
      R"({"query":"embasy","total":0,"correction":"embassy","suggestions":[{"imDbId":"tt8","title":"Embassy Row"}]})",
      "embasy");
  // The question mark follows the correction, and the list of titles after it ends without one.
  EXPECT_EQ(corrected.text("//p[@class='did-you-mean']"), "Did you mean embassy? Close titles: Embassy Row");
  EXPECT_EQ(corrected.attrs("//p[@class='did-you-mean']/a", "href"),
            (std::vector<std::string>{"/search?q=embassy", "/title?id=tt8"}));
  EXPECT_EQ(offered.attr("//input[@id='quorSearchPage']", "value"), "embasy");
}

// A search whose cards could not all be fetched says so in a viewer's words, and its count
// of titles stands, never "Nothing found".
TEST(SearchPage, ADegradedAnswerSaysThatSomeTitlesAreMissing) {
  WebEnv env;
  // A total of 10 with no cards at all is the extreme case of a degraded answer. The second
  // literal uses the delimiter j because its text contains a bracket followed by a quote, which
  // would end a plain raw string.
  const HtmlProbe p =
      page(R"({"query":"the","page":1,"pages":1,"total":10,"cards":[],"people":[],"genres":[],"degraded":true,)"
           R"j("degradedReason":"some card details are missing (dpimdb http 503)"})j",
           "the");
  EXPECT_EQ(p.text("//p[@role='status'][contains(@class,'quor-degraded')]"),
            "Some titles could not be loaded just now. Reload the page in a moment to see them all.");
  EXPECT_EQ(p.texts("//h2[@class='search-h']"), std::vector<std::string>{"Titles"});
  EXPECT_EQ(p.count("//div[@class='quor-empty']"), 0);
  // The reason in the answer is meant for operators, so no part of the page may repeat it.
  EXPECT_EQ(p.count("//*[contains(text(),'dpimdb')]"), 0);
  // The counterpart: an answer that is empty but not degraded must not carry the notice.
  EXPECT_EQ(page(kEmpty, "q").count("//p[contains(@class,'quor-degraded')]"), 0);
}
