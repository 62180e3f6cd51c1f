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
  for (const auto& c : cases) {
    sbuf sb;
    EXPECT_EQ(html_picture(sb, c.picture), *c.want != '\0') << c.picture.url;
    EXPECT_EQ(sb.str(), c.want) << c.picture.url;
  }
}

TEST(Html, ElementAndSectionEscapeTheirText) {
  sbuf sb;
  html_elem(sb, "span", "pc-ph", "<tt1>");
  html_elem(sb, "b", "", "x");
  EXPECT_EQ(sb.str(), "<span class='pc-ph'>&lt;tt1&gt;</span><b>x</b>");

  sbuf plain;
  html_section_open(plain, "quor-sec", "Stills & more");
  html_section_close(plain);
  EXPECT_EQ(plain.str(), "<section class='quor-sec'><h2 class='quor-sec-title'>Stills &amp; more</h2></section>");

  sbuf labelled;
  html_section_open(labelled, "acct-sec", "Profiles", "profiles");
  EXPECT_EQ(labelled.str(),
            "<section class='acct-sec' id='profiles' aria-labelledby='profiles-h'>"
            "<h2 class='quor-sec-title' id='profiles-h'>Profiles</h2>");

  sbuf bare;
  html_section_open(bare, "quor-wrap detail-section", "");
  EXPECT_EQ(bare.str(), "<section class='quor-wrap detail-section'>");
}

}  // namespace quor::web
