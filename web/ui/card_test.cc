/*
 * Checks how card records are loaded and how the classic card, the brand images and the stylesheet
 * come out. The helpers parse a JSON literal and render it to a string, which HtmlProbe then
 * queries by XPath, so the tests look at elements and attributes more than at raw markup. The
 * image test decodes each data address and reads the size from the PNG bytes themselves.
 */
#include "web/ui/card.h"

#include <gtest/gtest.h>

#include "common/text_codec.h"
#include "tests/support/html_probe.h"
#include "tests/support/web_env.h"

namespace quor::web {

namespace {

// Dereferences the parse result unchecked, so it is meant for literals that are valid JSON.
quor::json::Doc parse(std::string_view text) { return *quor::json::Doc::parse(text); }

// The parsed document is a temporary that lives until card_render returns, which is long enough
// since the output is in sb by then. A null `o` draws with the default options.
std::string classic(std::string_view json, const card_options* o = nullptr) {
  sbuf sb;
  card_render(sb, parse(json).root(), o);
  return sb.str();
}

// Width and height from a PNG's header.
std::pair<int, int> png_size(const std::string& png) {
  // PNG stores its numbers with the high byte first. The casts to unsigned char matter where char
  // is signed: a byte of 0x80 or more would otherwise spread its sign bit over the higher bytes.
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  // The signature takes 8 bytes and the length and type of the first chunk 4 each, so the width
  // starts at byte 16 and the height at byte 20.
  return {static_cast<int>(be32(16)), static_cast<int>(be32(20))};
}

}  // namespace

TEST(CardInfo, LoadsBothCasesAndNormalisesValues) {
  card_view v;
  EXPECT_TRUE(card_info_load(v, parse(R"({"IMDbId":"tt1","Title":"Pascal"})").root()));
  EXPECT_EQ(v.id, "tt1");
  EXPECT_EQ(v.title, "Pascal");
  // A year alone does not make a card: without title and id the load fails.
  EXPECT_FALSE(card_info_load(v, parse(R"({"year":2000})").root()));
  EXPECT_FALSE(card_info_load(v, parse(R"([1])").root()));

  // One record mixes the forms a value may take: a number in a string, a fraction to cut off, 1
  // and 0 as flags, and keys in both cases. "Year":1 must lose to "year", and "title2" must not be
  // taken for a title.
  ASSERT_TRUE(card_info_load(v, parse(R"({"title":"T","title2":1,"year":"2010","duration":148.9,"Year":1,
      "isTVShow":1,"inDraveQuor":true,"InHighSpeed":0,
      "genres":["a","","b","c","d","e","f","g","h","i"],
      "ratings":{"Internet Movie Database":"0.81","Rotten Tomatoes":1.2,"Metacritic":0}})")
                                    .root()));
  EXPECT_EQ(v.year, 2010);
  EXPECT_EQ(v.duration, 148);
  EXPECT_TRUE(v.is_series);
  EXPECT_TRUE(v.on_service);
  EXPECT_FALSE(v.high_speed);
  EXPECT_EQ(v.genres.size(), 8u) << "empty strings skipped, at most eight";
  // Ten items with one blank leave nine genres, a to i, and the limit of eight drops the last, so
  // "h" ends the list.
  EXPECT_EQ(v.genres.back(), "h");
  EXPECT_DOUBLE_EQ(v.imdb, 0.81);
  // 1.2 is capped at 1, while the Metacritic value of 0 below counts as no rating and gives -1.
  EXPECT_DOUBLE_EQ(v.rotten, 1.0);
  EXPECT_DOUBLE_EQ(v.metacritic, -1.0);

  ASSERT_TRUE(card_info_load(v, parse(R"({"title":"T","year":null,"Year":1999,"year2":"x"})").root()));
  EXPECT_EQ(v.year, 1999) << "null counts as absent";
}

TEST(CardInfo, InfoBar) {
  card_view v;
  ASSERT_TRUE(
      card_info_load(v, parse(R"({"title":"T","year":2010,"duration":148,"genres":["Action","Sci-Fi"]})").root()));
  sbuf sb;
  card_info_bar(sb, v);
  EXPECT_EQ(sb.str(), "2010 &middot; 148 min &middot; Action, Sci-Fi");
  // The same view is loaded again, so a leftover year or duration would show up in the next bar.
  // The lone genre also proves that no separator leads and that & is escaped.
  ASSERT_TRUE(card_info_load(v, parse(R"({"title":"T","genres":["R&B"]})").root()));
  sbuf only;
  card_info_bar(only, v);
  EXPECT_EQ(only.str(), "R&amp;B");
}

TEST(ClassicCard, RatingsPosterAndDots) {
  card_options o;
  o.href = "/title?id=tt1";
  const HtmlProbe card(classic(R"({"imDbId":"tt1","title":"A <b>","posterUrl":"https://i/t/p/original/p.jpg",
      "inHighSpeed":true,"ratings":{"Internet Movie Database":1.2,"Rotten Tomatoes":0.914,"Metacritic":0.66}})",
                               &o));
  EXPECT_EQ(card.attr("//a[@class='dvc-card']", "href"), "/title?id=tt1");
  EXPECT_EQ(card.attr("//a[@class='dvc-card']", "title"), "A <b>");
  EXPECT_EQ(card.attr("//div[@class='dvc-pw']/img", "src"), "https://i/t/p/w342/p.jpg");
  // 1.2 is capped to 1 and drawn as 10.0/10, and 0.914 rounds to 91%. The last text joins the
  // number and its label, which are separate elements inside one span.
  EXPECT_EQ(card.texts("//div[@class='dvc-r']/span"), (std::vector<std::string>{"10.0/10", "91%", "66Metascore"}));
  EXPECT_EQ(card.count("//div[@class='dvc-meta dvc-has-st']"), 1);
  EXPECT_EQ(card.count("//i[@class='dvc-dot dvc-dot-g']"), 1);
  EXPECT_EQ(card.count("//i[@class='dvc-dot dvc-dot-y']"), 0);

  // The options keep the href from above, so the large card is still a link.
  o.large = true;
  o.force_both = true;
  o.show_ratings = false;
  const HtmlProbe large(classic(R"({"imDbId":"tt2","posterUrl":"https://i/poster.jpg"})", &o));
  EXPECT_EQ(large.attr("//div[@class='dvc-pw']/img", "src"), "https://i/poster.jpg") << "no /t/p/original/: unchanged";
  EXPECT_EQ(large.text("//p[@class='dvc-t']"), "tt2") << "the id stands in for a missing title";
  EXPECT_EQ(large.count("//a[@class='dvc-card dvc-lg']"), 1);
  EXPECT_EQ(large.count("//div[@class='dvc-r']"), 0);
  // The record says nothing about availability, so both dots come from force_both.
  EXPECT_EQ(large.count("//span[@class='dvc-st']/i"), 2);
}

TEST(ClassicCard, NoPosterAndNoTarget) {
  // A Metacritic of -1 is no rating, and since it is the only one, the whole ratings row must be
  // missing.
  const HtmlProbe card(classic(R"({"imDbId":"tt3","title":"No art","ratings":{"Metacritic":-1}})"));
  EXPECT_EQ(card.count("//div[@class='dvc-card']"), 1) << "without options there is no target";
  EXPECT_EQ(card.text("//span[@class='dvc-ph-id']"), "No art") << "the title, not the id";
  EXPECT_EQ(card.attr("//div[@class='dvc-ph']/img", "src"), card_brand_logo_lg());
  EXPECT_EQ(card.count("//div[@class='dvc-r']"), 0);
  // The XPath compares the whole class attribute, so a match also proves that dvc-has-st is not
  // there.
  EXPECT_EQ(card.count("//div[@class='dvc-meta']"), 1);
  EXPECT_EQ(classic(R"({"year":1})"), "");
}

TEST(CardBrand, ImagesAreDataAddressesOfTheStatedSizes) {
  // Pointers to the returned strings can be stored, because each function returns a reference to a
  // static.
  const std::pair<const std::string*, std::pair<int, int>> cases[] = {{&card_brand_logo(), {59, 64}},
                                                                      {&card_brand_logo_lg(), {88, 96}},
                                                                      {&card_brand_favicon(), {29, 32}},
                                                                      {&card_brand_imdb(), {48, 48}},
                                                                      {&card_brand_rotten(), {44, 48}}};
  for (const auto& [uri, size] : cases) {
    ASSERT_TRUE(uri->starts_with("data:image/png;base64,"));
    const auto png = base64_decode(std::string_view(*uri).substr(uri->find(',') + 1));
    ASSERT_TRUE(png && png->size() > 24);
    EXPECT_EQ(png->substr(1, 3), "PNG");
    EXPECT_EQ(png_size(*png), size);
    // Byte 25 of a PNG is the colour type, where 6 means colour with an alpha channel.
    EXPECT_EQ(static_cast<unsigned char>((*png)[25]), 6u) << "RGBA";
  }
}

TEST(CardCss, PlaceholdersAreFilled) {
  const std::string_view css(card_css(), card_css_len());
  EXPECT_EQ(css.find("@@IMDB@@"), std::string_view::npos);
  EXPECT_EQ(css.find("@@RT@@"), std::string_view::npos);
  // The address has to land inside url("..."), so finding it there shows that the marker was
  // replaced in place.
  EXPECT_NE(css.find("url(\"" + card_brand_imdb() + "\")"), std::string_view::npos);
  EXPECT_NE(css.find("url(\"" + card_brand_rotten() + "\")"), std::string_view::npos);
}

// A card titled "N/A" or blank (a continue-watching card of a messy record) has no title:
// the title falls back to what the card does know, and "N/A" never reaches the page.
TEST(CardInfo, AValueThatMeansNothingIsMissing) {
  card_view v;
  ASSERT_TRUE(
      card_info_load(v, parse(R"({"imDbId":"tt9","title":"N/A","posterUrl":" ","genres":["n/a","Drama"]})").root()));
  EXPECT_EQ(v.title, "");
  EXPECT_EQ(v.poster, "");
  EXPECT_EQ(v.genres, (std::vector<std::string>{"Drama"}));
  // An empty id and a title that means nothing leave the card without a name, so it does not load.
  EXPECT_FALSE(card_info_load(v, parse(R"({"imDbId":"","title":"N/A"})").root()));
}

}  // namespace quor::web
