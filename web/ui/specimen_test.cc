/*
 * Renders the specimen from small JSON models and queries the resulting HTML with XPath, so the
 * tests pin structure and text, not raw markup. Each test creates a WebEnv before it renders, as
 * the prefix and auth values in the output come from the environment. The models run from three
 * featured titles, through empty lists, to a root that is no object, and show which blocks fall
 * back, vanish or stay. The last test covers the page drawn without a model.
 */
#include "web/ui/specimen.h"

#include <gtest/gtest.h>

#include "tests/support/html_probe.h"
#include "tests/support/render_json.h"
#include "tests/support/web_env.h"

namespace quor::web {

namespace {

std::string page(std::string_view json) { return quor::test::render_json(json, specimen_page); }

// Only the first title has ratings and a plot, so the single rating chip and plot expected below
// must come from it. The "x" rating is no number and must give no chip.
constexpr const char* kThreeFeatured =
    R"({"featured":[{"imDbId":"tt1","title":"One","ratings":{"Internet Movie Database":0.88,"Rotten Tomatoes":"x"},
    "plot":"Plot <1>"},{"imDbId":"tt2","title":"Two"},{"imDbId":"tt3","title":"Three"}]})";

}  // namespace

TEST(Specimen, JsonDescribesTheDesignSystem) {
  WebEnv env;
  env.set("QUOR_AUTH", "password").set("HTTP_X_FORWARDED_PREFIX", "/media");
  const std::string json = specimen_json();
  ASSERT_TRUE(json.ends_with("}\n"));
  const auto doc = quor::json::Doc::parse(json);
  ASSERT_TRUE(doc);
  const auto& root = doc->root();
  // This count and the index below follow COMPONENTS: with 23 names the last index is 22.
  EXPECT_EQ(root["components"].Size(), 23u);
  EXPECT_STREQ(root["components"][22].GetString(), "tabbar");
  EXPECT_STREQ(root["tabs"][1]["href"].GetString(), "/media/browse?kind=movies");
  EXPECT_STREQ(root["auth"].GetString(), "password");
  EXPECT_STREQ(root["prefix"].GetString(), "/media");
  EXPECT_STREQ(root["cards"]["version"].GetString(), "1.2.1");
}

TEST(Specimen, ContinueShelfFallsBackToFeatured) {
  WebEnv env;
  const HtmlProbe p(page(kThreeFeatured));
  // The model has no list of its own for this shelf, so the three featured titles fill it, with
  // sample widths that start at 18% and grow by 9 points.
  EXPECT_EQ(p.attrs("//section[@class='quor-shelf'][.//h2='Continue Watching']//span[@class='pc-progress']/i", "style"),
            (std::vector<std::string>{"width:18%", "width:27%", "width:36%"}));
  // The model's rating is a fraction: 0.88 is shown as 8.8 out of 10.
  EXPECT_EQ(p.texts("//span[@class='rating-chip']"), (std::vector<std::string>{"8.8/10 IMDb"}));
  EXPECT_EQ(p.text("//p[@class='plot']"), "Plot <1>");
  EXPECT_EQ(p.text("//section[@class='detail-hero']//h2[@class='detail-title']"), "One");
  EXPECT_EQ(p.count("//h1"), 1) << "one h1: the samples' headings are one level down";
  EXPECT_EQ(p.text("//div[@class='chips']/a[@aria-current='page']"), "Sci-Fi");
  EXPECT_EQ(p.text("//span[@class='pc-badge']"), "NEW");
  EXPECT_EQ(p.count("//div[@class='shelf-row landscape' and @style]//span[@class='pc-badge']"), 1);
  EXPECT_EQ(p.text("//div[@class='info-row'][dt='Runtime']/dd"), "148 min");
}

TEST(Specimen, WithoutFeaturedThereIsNoDetailButStillButtons) {
  WebEnv env;
  const HtmlProbe p(page(R"({"featured":[],"shelves":[{"title":"Empty","items":[]},{"items":[{"imDbId":"tt9"}]}]})"));
  EXPECT_EQ(p.count("//section[@class='detail-hero']"), 0);
  EXPECT_EQ(p.count("//div[@class='sg-label'][.='Card states']"), 0);
  EXPECT_EQ(p.count("//div[@class='sg-row']/*"), 6);
  // The shelf without items leaves no heading, while the untitled one is drawn under the name
  // "Shelf".
  EXPECT_EQ(p.texts("//h2[@class='shelf-title']"), (std::vector<std::string>{"Shelf", "Person shelf"}));
  EXPECT_EQ(p.count("//div[@class='shelf-row person']/a"), 3);
}

TEST(Specimen, NonObjectModelKeepsTheFixedBlocks) {
  WebEnv env;
  const HtmlProbe p(page("[1]"));
  EXPECT_EQ(p.count("//section[@class='quor-hero']"), 0);
  EXPECT_EQ(p.count("//div[@class='sg-row']/*"), 6);
  EXPECT_EQ(p.attr("//a[contains(.,'Open a real 404')]", "href"), "/does-not-exist");
}

TEST(Specimen, MissingApiPage) {
  WebEnv env;
  const auto text_of = [](bool answered, int status) {
    sbuf sb;
    specimen_missing_page(sb, answered, status);
    return HtmlProbe(sb.view()).text("//div[@class='quor-empty']/p");
  };
  EXPECT_EQ(text_of(false, 0), "the DRAVE+ API did not answer");
  EXPECT_EQ(text_of(true, 500), "the API answered HTTP 500 \xE2\x80\x94 the /home fixture could not be parsed");
  // With status 200 the status sentence is left out, so the text starts at the space before the
  // dash.
  EXPECT_EQ(text_of(true, 200), " \xE2\x80\x94 the /home fixture could not be parsed");
}

}  // namespace quor::web
