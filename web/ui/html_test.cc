/*
 * Compares the exact text each writer leaves in a fresh buffer, so attribute order, quotes and
 * escapes are all fixed by these tests. The picture tests also cover quor_img's choice of address,
 * which they reach through html_picture.
 */
#include "web/ui/html.h"

#include <gtest/gtest.h>

namespace quor::web {

TEST(Html, PictureDrawsOnlyAddressesQuorImgAccepts) {
  struct Case {
    Picture picture;
    const char* want;  // "" when nothing is drawn
  } cases[] = {
      {{.url = "https://img.example/t/p/original/a.jpg", .size = "w342", .alt = "A & B"},
       "<img src='https://img.example/t/p/w342/a.jpg' alt='A &amp; B'>"},
      {{.url = "/poster?id=1", .size = "w92", .cls = "hero-logo", .loading = "lazy", .async = true},
       "<img class='hero-logo' src='/poster?id=1' alt='' loading='lazy' decoding='async'>"},
      {{.url = "https://x.example/a'b.png", .size = "original"}, "<img src='https://x.example/a&#x27;b.png' alt=''>"},
      {{.url = "javascript:alert(1)", .size = "w342"}, ""},
      {{.url = "//evil.example/a.png", .size = "w342"}, ""},
      {{.url = "", .size = "w342"}, ""},
  };
  // An empty `want` checks two things: the call returns false, and it has written nothing, not
  // even the start of a tag.
  for (const auto& c : cases) {
    sbuf sb;
    EXPECT_EQ(html_picture(sb, c.picture), *c.want != '\0') << c.picture.url;
    EXPECT_EQ(sb.str(), c.want) << c.picture.url;
  }
}

// A resizable address offers each width; one the host does not resize offers only itself.
TEST(Html, PictureOffersItsWidthsOnlyWhenTheHostResizesIt) {
  // Picture holds only a span of the widths, so the array must outlive the call; being static, it
  // also needs no capture in the lambda.
  static constexpr PictureWidth widths[] = {{"w780", "780w"}, {"original", "1920w"}};
  const auto draw = [](std::string_view url) {
    sbuf sb;
    html_picture(sb, {.url = url, .size = "w1280", .loading = "eager", .widths = widths, .sizes = "100vw"});
    return sb.str();
  };
  EXPECT_EQ(draw("https://i/t/p/original/a&b.jpg"),
            "<img src='https://i/t/p/w1280/a&amp;b.jpg' srcset='https://i/t/p/w780/a&amp;b.jpg 780w, "
            "https://i/t/p/original/a&amp;b.jpg 1920w' sizes='100vw' alt='' loading='eager'>");
  // The address is the same at "w780", so srcset goes, and sizes with it.
  EXPECT_EQ(draw("/poster?id=1"), "<img src='/poster?id=1' alt='' loading='eager'>");
}

TEST(Html, ImgWritesItsAttributesInTheGivenOrderAndQuote) {
  sbuf sb;
  // Double quotes are asked for here, and the quotes inside the value become &quot;. The second
  // call uses the default single quotes and keeps its empty alt.
  html_img(sb, {{"loading", "lazy"}, {"src", "/p?a=1&b=\"2\""}, {"alt", "X poster"}}, '"');
  html_img(sb, {{"alt", ""}, {"src", "/logo.png"}});
  EXPECT_EQ(sb.str(),
            "<img loading=\"lazy\" src=\"/p?a=1&amp;b=&quot;2&quot;\" alt=\"X poster\">"
            "<img alt='' src='/logo.png'>");
}

TEST(Html, ElementAndSectionEscapeTheirText) {
  sbuf sb;
  html_elem(sb, "span", "pc-ph", "<tt1>");
  // An empty class leaves the attribute out altogether.
  html_elem(sb, "b", "", "x");
  EXPECT_EQ(sb.str(), "<span class='pc-ph'>&lt;tt1&gt;</span><b>x</b>");

  sbuf plain;
  html_section_open(plain, "quor-sec", "Stills & more");
  html_section_close(plain);
  EXPECT_EQ(plain.str(), "<section class='quor-sec'><h2 class='quor-sec-title'>Stills &amp; more</h2></section>");

  // The section is not closed here, so the expected text ends after the heading.
  sbuf labelled;
  html_section_open(labelled, "acct-sec", "Profiles", "profiles");
  EXPECT_EQ(labelled.str(),
            "<section class='acct-sec' id='profiles' aria-labelledby='profiles-h'>"
            "<h2 class='quor-sec-title' id='profiles-h'>Profiles</h2>");

  // With neither heading nor id, only the opening tag is written.
  sbuf bare;
  html_section_open(bare, "quor-wrap detail-section", "");
  EXPECT_EQ(bare.str(), "<section class='quor-wrap detail-section'>");
}

}  // namespace quor::web
