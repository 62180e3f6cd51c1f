#include "web/ui/title_sources.h"

#include <gtest/gtest.h>

#include "tests/support/web_env.h"

using namespace quor::web;

TEST(TitleSources, TheModelPathCarriesTheSeasonAsAsked) {
  EXPECT_EQ(quor_title_model_path("tt1", std::nullopt), "/title?id=tt1");
  EXPECT_EQ(quor_title_model_path("tt1", "2 & 3"), "/title?id=tt1&season=2%20%26%203");
}

// A part without a tag could change unseen, so the page is then drawn every time; the
// file check is part of the tag, so a title whose file appears gets a new page.
TEST(TitleSources, ThePageHasATagOnlyWhenTheModelAndThePlacesHaveOne) {
  WebEnv env;
  KeptModelInfo title;
  TitleFacts facts;
  facts.places_tag = "\"p1\"";
  EXPECT_EQ(quor_title_page_tag(title, facts), "");
  title.etag = "\"t1\"";
  const std::string tag = quor_title_page_tag(title, facts);
  EXPECT_NE(tag, "");
  facts.play.available = false;
  EXPECT_NE(quor_title_page_tag(title, facts), tag);
  facts.places_tag.clear();
  EXPECT_EQ(quor_title_page_tag(title, facts), "");
}
