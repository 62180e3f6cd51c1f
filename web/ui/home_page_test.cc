#include "web/ui/home_page.h"

#include <gtest/gtest.h>

#include "tests/support/html_probe.h"
#include "tests/support/web_env.h"
#include "tests/web/home_fixture.h"

namespace quor::web {

namespace {

std::string content(std::string_view json) {
  const auto doc = quor::json::Doc::parse(json);
  sbuf sb;
  quor_home_content(sb, doc->root());
  return sb.str();
}

}  // namespace

TEST(HomePage, DrawsHeroContinueShelvesAndFeatured) {
  WebEnv env;
  HomeFixtureOptions o;
  o.heroes = 3;
  o.shelves = 4;
  o.cards = 5;
  o.featured = 2;
  o.continues = 2;
  const HtmlProbe p(content(make_home_model(o)));
  EXPECT_EQ(p.count("//section[@class='hero-slide']"), 3);
  EXPECT_EQ(p.texts("//h2[@class='shelf-title']"),
            (std::vector<std::string>{"Continue Watching", "New to DRAVE+", "High Speed Server", "In Cinemas Now",
                                      "On the Air This Week", "Featured"}));
  EXPECT_EQ(p.count("//div[@class='shelf-row landscape']/a"), 2);
  EXPECT_EQ(p.count("//div[@class='shelf-row landscape']//span[@class='pc-progress']"), 2);
  EXPECT_EQ(p.text("(//div[@class='shelf-row landscape']//span[@class='pc-sub'])[1]"), "80 min left");
  EXPECT_EQ(p.count("//div[@class='shelf-row poster']/a"), 4 * 5 + 2);
  EXPECT_EQ(p.attr("(//a[@class='shelf-more'])[2]", "href"), "/browse?kind=movies&list=New%20to%20DRAVE%2B");
}

TEST(HomePage, TextFromTheModelIsEscaped) {
  WebEnv env;
  const std::string html = content(
      R"({"shelves":[{"title":"<script>alert(1)</script>","items":[{"imDbId":"tt1","title":"x' onerror='y"}]}]})");
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  const HtmlProbe p(html);
  EXPECT_EQ(p.text("//h2[@class='shelf-title']"), "<script>alert(1)</script>");
  EXPECT_EQ(p.attr("//a[@class='quor-card poster']", "title"), "x' onerror='y");
  EXPECT_EQ(p.count("//a[@onerror]"), 0);
}

TEST(HomePage, EmptyOrOddModelsDrawTheEmptyState) {
  WebEnv env;
  EXPECT_EQ(HtmlProbe(content(R"({"heroes":[],"shelves":[]})")).count("//div[@class='quor-empty']"), 1);
  EXPECT_EQ(HtmlProbe(content("[1,2]")).count("//div[@class='quor-empty']"), 1);
  const HtmlProbe skip(content(R"({"shelves":[{"title":"none","items":[]},7,{"items":[{"imDbId":"tt1"}]}]})"));
  EXPECT_EQ(skip.texts("//h2[@class='shelf-title']"), (std::vector<std::string>{"Shelf"}));
}

}  // namespace quor::web
