/*
 * Renders each component into a buffer or string and queries the result as parsed HTML through
 * XPath, so the tests check structure and decoded text rather than exact bytes. The helpers build
 * the JSON models and draw the carousel; the other components are called directly, several into
 * one buffer where their classes tell them apart. The error page tests differ: they set up a web
 * environment first and also compare the answer's head, or the whole JSON answer, as text.
 */
#include "web/ui/ui.h"

#include <gtest/gtest.h>

#include "tests/support/html_probe.h"
#include "tests/support/web_env.h"
#include "web/core/out.h"

namespace quor::web {

namespace {

// Dereferences the parse result without a check, so the text must be valid JSON. The returned
// document owns the values that root() refers to.
quor::json::Doc parse(std::string_view text) { return *quor::json::Doc::parse(text); }

std::string hero(std::string_view json, std::string_view pattern = "/title?id=%s") {
  // The document is kept in a local because quor_hero gets a pointer into it.
  const auto doc = parse(json);
  sbuf sb;
  quor_hero(sb, &doc.root(), pattern);
  return sb.str();
}

// Builds n groups of one item each. Titles count from 0 and ids from 1, so groups(2) holds "G0"
// with "tt1" and "G1" with "tt2".
std::string groups(int n) {
  std::string json = "[";
  for (int i = 0; i < n; ++i)
    json += std::string(i ? "," : "") + R"({"title":"G)" + std::to_string(i) + R"(","items":[{"imDbId":"tt)" +
            std::to_string(i + 1) + R"(","title":"T"}]})";
  return json + "]";
}

}  // namespace

TEST(Hero, SlidesAndDots) {
  const HtmlProbe one(hero(groups(1)));
  // A single slide has nothing to switch to, so no dots are expected.
  EXPECT_EQ(one.count("//section[@class='hero-slide']"), 1);
  EXPECT_EQ(one.count("//div[@class='hero-dots']"), 0);
  // Ten groups exceed the limit of 8 slides, which must hold for slides and dots alike.
  const HtmlProbe ten(hero(groups(10)));
  EXPECT_EQ(ten.count("//section[@class='hero-slide']"), 8);
  // contains() is needed because the active dot carries a second class, "on"; an exact match would
  // find the other seven.
  EXPECT_EQ(ten.count("//button[contains(@class,'hero-dot')]"), 8);
  EXPECT_EQ(ten.count("//button[@class='hero-dot on']"), 1);
  EXPECT_EQ(ten.attr("(//button[contains(@class,'hero-dot')])[8]", "aria-label"), "Slide 8");
  EXPECT_EQ(ten.attrs("//button[@aria-current='true']", "aria-label"), (std::vector<std::string>{"Slide 1"}));
  EXPECT_EQ(ten.attr("(//button[contains(@class,'hero-dot')])[3]", "aria-controls"), "heroSlide3");
  EXPECT_EQ(ten.count("//section[@id='heroSlide3']"), 1);
  // The pause control waits for the script that runs the auto-advance.
  EXPECT_EQ(ten.count("//button[@class='hero-pause'][@hidden][@aria-pressed='false']"), 1);
  // An empty array and a value of the wrong type both draw nothing, not even a wrapper.
  EXPECT_EQ(hero("[]"), "");
  EXPECT_EQ(hero("{}"), "");
}

TEST(Hero, SlideContent) {
  // The title and plot hold "<1>" and "&". The probe returns decoded text, so getting them back
  // unchanged shows they were escaped in the markup.
  const HtmlProbe h(hero(R"([{"title":"Spotlight","logo":"https://i/t/p/original/logo.png","items":[
      {"imDbId":"tt7","title":"Show <1>","plot":"P & Q","pictureUrl":"https://i/t/p/original/bg.jpg",
       "year":"2019","duration":120,"isTVShow":true}]}])"));
  EXPECT_EQ(h.attr("//div[@class='hero-bg']/img", "src"), "https://i/t/p/w1280/bg.jpg");
  // The backdrop's width follows the viewport.
  EXPECT_EQ(h.attr("//div[@class='hero-bg']/img", "srcset"),
            "https://i/t/p/w780/bg.jpg 780w, https://i/t/p/w1280/bg.jpg 1280w, https://i/t/p/original/bg.jpg 1920w");
  EXPECT_EQ(h.attr("//div[@class='hero-bg']/img", "sizes"), "100vw");
  // The film's title is the heading; the spotlight's logo is the eyebrow above it, named
  // for what it shows.
  EXPECT_EQ(h.text("//h2[@class='hero-title']"), "Show <1>");
  EXPECT_EQ(h.attr("//p[@class='hero-eyebrow']/img", "src"), "https://i/t/p/w500/logo.png");
  EXPECT_EQ(h.attr("//p[@class='hero-eyebrow']/img", "alt"), "Spotlight");
  EXPECT_EQ(h.count("//h1"), 0) << "the page has its own h1";
  // The duration of 120 is in the model, yet a series shows "Series" in its place. Spans with a
  // class are left out of this comparison.
  EXPECT_EQ(h.texts("//div[@class='hero-meta']/span[not(@class)]"), (std::vector<std::string>{"2019", "Series"}));
  EXPECT_EQ(h.text("//p[@class='hero-plot']"), "P & Q");
  EXPECT_EQ(h.text("(//div[@class='hero-actions']/a)[1]"), "View Series");
  EXPECT_EQ(h.attr("(//div[@class='hero-actions']/a)[1]", "href"), "/title?id=tt7");
  // The watchlist toggle is a POST form that works without the script.
  EXPECT_EQ(h.attr("//div[@class='hero-actions']/form", "action"), "/watchlist");
  EXPECT_EQ(h.attr("//div[@class='hero-actions']/form", "method"), "post");
  // The form must carry the slide's own id and the action as fields, since without the script
  // nothing else tells the server what to change.
  EXPECT_EQ(h.attr("//div[@class='hero-actions']/form/input[@name='id']", "value"), "tt7");
  EXPECT_EQ(h.attr("//div[@class='hero-actions']/form/input[@name='action']", "value"), "add");
  EXPECT_EQ(h.attr("//div[@class='hero-actions']/form/button", "class"), "quor-btn ghost");
}

TEST(Hero, TitleWithoutSpotlightAndBackdropOutsideThePictureHost) {
  // The first group has no title and the second has one, so two headings but a single eyebrow are
  // expected. The missing isTVShow makes the first item a film.
  const HtmlProbe h(hero(R"([{"items":[{"imDbId":"tt7","title":"Film","pictureUrl":"/local/bg.jpg","duration":95}]},
                            {"title":"Spot","items":[{"imDbId":"tt8","title":"Other"}]}])"));
  EXPECT_EQ(h.texts("//h2[@class='hero-title']"), (std::vector<std::string>{"Film", "Other"}));
  EXPECT_EQ(h.texts("//p[@class='hero-eyebrow']"), (std::vector<std::string>{"Spot"}));
  // A local address has no size part to replace, so it must come through unchanged.
  EXPECT_EQ(h.attr("//div[@class='hero-bg']/img", "src"), "/local/bg.jpg");
  EXPECT_EQ(h.count("//div[@class='hero-bg']/img[@srcset]"), 0) << "one size only";
  // A film shows its length in minutes, unlike the series above. XPath positions count from 1.
  EXPECT_EQ(h.text("//div[@class='hero-meta']/span[2]"), "95 min");
}

TEST(Hero, GroupWithoutItems) {
  const HtmlProbe h(hero(R"([{"title":"Just a group"}])"));
  // With no item to name, the group's title moves up to the heading, and the eyebrow that would
  // repeat it is dropped.
  EXPECT_EQ(h.text("//h2[@class='hero-title']"), "Just a group");
  EXPECT_EQ(h.count("//p[@class='hero-eyebrow']"), 0) << "the name once";
  EXPECT_EQ(h.count("//div[@class='hero-meta']/*"), 0);
  EXPECT_EQ(h.text("//div[@class='hero-actions']/a"), "Play");
  // There is no id to insert, so the pattern's "%s" is replaced by nothing.
  EXPECT_EQ(h.attr("//div[@class='hero-actions']/a", "href"), "/title?id=");
  // An empty link pattern must still give a usable address, the site's root.
  const HtmlProbe home(hero(R"([{"title":"x"}])", ""));
  EXPECT_EQ(home.attr("//div[@class='hero-actions']/a", "href"), "/");
}

TEST(Shelf, HeadAndHiddenArrows) {
  sbuf sb;
  // Begin and end are called together so that the probe gets a closed fragment; the row between
  // them stays empty.
  quor_shelf_begin(sb, "New & Hot", "sub", QUOR_SHELF_LANDSCAPE, "/browse?kind=movies&list=a");
  quor_shelf_end(sb);
  const HtmlProbe s(sb.view());
  EXPECT_EQ(s.text("//h2[@class='shelf-title']"), "New & Hot");
  EXPECT_EQ(s.text("//span[@class='shelf-sub']"), "sub");
  // The address is compared after decoding, so its "&" must read as a plain one here.
  EXPECT_EQ(s.attr("//a[@class='shelf-more']", "href"), "/browse?kind=movies&list=a");
  EXPECT_EQ(s.count("//div[@class='shelf-row landscape']"), 1);
  EXPECT_EQ(s.count("//button[contains(@class,'shelf-nav')][@hidden]"), 2);
  // The arrows are for pointers; keyboard users move through the row itself, one stop.
  EXPECT_EQ(s.count("//button[contains(@class,'shelf-nav')][@tabindex='-1']"), 2);
  EXPECT_EQ(s.count("//div[@class='shelf-row landscape'][@data-rove]"), 1);
}

TEST(Blocks, ButtonsEmptyStateRatingsChipsTabs) {
  sbuf sb;
  // Two fallbacks at once: no address makes a span, and an unknown icon name adds no svg.
  quor_button(sb, "", "Plain", "bogus", "small");
  // The address comes without a label, so the empty state must not draw a button.
  quor_empty(sb, std::nullopt, "", "/x", "");
  quor_ratings_row(sb, -1, 0.91, -1);
  const std::vector<quor_label> none;
  // The empty list leaves a wrapper and the null list below leaves nothing, which is why exactly
  // one chips div is counted.
  quor_chips(sb, &none, 0);
  // The second tab has no address and is also the current one, so aria-current must appear on a
  // span.
  const std::vector<quor_label> tabs = {{"One", "/1"}, {"Two", ""}};
  quor_tabs_begin(sb, &tabs, 1);
  quor_tabs_end(sb);
  quor_chips(sb, nullptr, 0);
  const HtmlProbe b(sb.view());
  EXPECT_EQ(b.text("//span[@class='quor-btn small']"), "Plain");
  EXPECT_EQ(b.count("//span[@class='quor-btn small']/svg"), 0);
  EXPECT_EQ(b.text("//div[@class='quor-empty']/h1"), "Nothing here");
  EXPECT_EQ(b.count("//div[@class='quor-empty']/a"), 0);
  // The two negative scores give no chip; 0.91 becomes 91.5 and is cut to 91.
  EXPECT_EQ(b.texts("//span[@class='rating-chip']"), (std::vector<std::string>{"91%RT"}));
  EXPECT_EQ(b.count("//div[@class='chips']"), 1);
  EXPECT_EQ(b.count("//div[@class='chips']/*"), 0);
  EXPECT_EQ(b.attr("//nav[@class='tabs']/a", "href"), "/1");
  EXPECT_EQ(b.attr("//nav[@class='tabs']/span", "aria-current"), "page");
}

TEST(Blocks, RatingsRounding) {
  sbuf sb;
  quor_ratings_row(sb, 0.875, -1, 0.66);
  const HtmlProbe r(sb.view());
  // 0.875 becomes 875 thousandths, whose last digit is dropped: "8.7", not "8.8". 0.66 becomes
  // 66.5 and is cut to 66.
  EXPECT_EQ(r.texts("//span[@class='rating-chip']"), (std::vector<std::string>{"8.7/10 IMDb", "66Metascore"}));
  sbuf none;
  quor_ratings_row(none, -1, -1, -1);
  EXPECT_EQ(none.len, 0u);
}

TEST(Blocks, InfoGridsAndEpisodeRow) {
  sbuf sb;
  // The second row's value is blank and the third's is a number; neither counts as a string value,
  // so one row remains.
  const auto info = parse(R"([{"key":"Runtime","value":"148 min"},{"key":"Empty","value":""},{"key":"N","value":1}])");
  quor_info_grid(sb, &info.root());
  const auto facts = parse(R"({"rated":"PG-13","country":"UK","awards":"","boxOffice":"$1"})");
  quor_info_grid_obj(sb, &facts.root());
  // The temporary document lives until the end of this full expression, so the reference from
  // root() stays valid during the call.
  quor_episode_row(sb, parse(R"({"title":"Only title","picture":"https://i/t/p/original/s.jpg"})").root(), "/w?e=1");
  const HtmlProbe b(sb.view());
  EXPECT_EQ(b.texts("(//dl)[1]/div/dt"), (std::vector<std::string>{"Runtime"}));
  // The rows follow the component's own order: "Box office" comes before "Country" although the
  // JSON has them the other way round. The blank awards value is skipped.
  EXPECT_EQ(b.texts("(//dl)[2]/div/dt"), (std::vector<std::string>{"Rated", "Box office", "Country"}));
  // The episode has no label, so its title is used.
  EXPECT_EQ(b.text("//div[@class='ep-title']"), "Only title");
  EXPECT_EQ(b.attr("//div[@class='ep-still']/img", "src"), "https://i/t/p/w342/s.jpg");
  EXPECT_EQ(b.attr("//article/div[@class='ep-actions']/a[@class='quor-btn small']", "href"), "/w?e=1");
}

TEST(ErrorPage, HeadingAndCode) {
  WebEnv env;
  const std::string answer = quor_error_answer(502, "API <down>");
  // Compares the whole head, including the blank line that ends it, so an added or reordered
  // header fails here.
  EXPECT_TRUE(
      answer.starts_with("Status: 502\r\nCache-Control: no-store\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"));
  const HtmlProbe page(answer_body(answer));
  EXPECT_EQ(page.attr("//div[@class='empty-code'][@aria-hidden='true']", "data-code"), "502");
  EXPECT_EQ(page.text("//div[@class='quor-empty']/h1"), "This page could not be loaded just now");
  EXPECT_EQ(page.text("//div[@class='quor-empty']/p"), "API <down>");
  EXPECT_EQ(page.count("//a[.='Try again']"), 1);  // a failure of the services is most often brief
  // 500 and 502 have different headings, although both are server errors.
  EXPECT_EQ(HtmlProbe(answer_body(quor_error_answer(500, ""))).text("//div[@class='quor-empty']/h1"),
            "Something went wrong");
  // Asking again does not help with a missing page, so a 404 has no such button.
  EXPECT_EQ(HtmlProbe(answer_body(quor_error_answer(404, ""))).count("//a[.='Try again']"), 0);
  EXPECT_EQ(HtmlProbe(answer_body(quor_error_answer(404, ""))).text("//div[@class='quor-empty']/h1"), "Page not found");
  EXPECT_EQ(HtmlProbe(answer_body(quor_error_answer(401, ""))).text("//div[@class='quor-empty']/h1"),
            "Sign in required");
}

TEST(ErrorPage, JsonWhenAsked) {
  WebEnv env;
  // The query decides the answer's form, so the request must be set before the answer is built.
  env.request("/x?format=json");
  // The status 502 appears as the error word "upstream", and the message is passed on as given.
  EXPECT_EQ(quor_error_answer(502, "m"), "Status: 502\r\n" + std::string(QUOR_JSON_HEADERS) +
                                             "Content-Type: application/json; charset=utf-8\r\n\r\n"
                                             "{\"ok\":false,\"error\":\"upstream\",\"message\":\"m\"}\n");
}

}  // namespace quor::web
