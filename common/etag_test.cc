/*
 * Checks the form of built tags, weak matching against header lists, and the look-up through the
 * environment.
 */
#include "common/etag.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"

TEST(Etag, QuotedAndStable) {
  const auto tag = quor_etag("h", "model");
  EXPECT_EQ(tag, quor_etag("h", "model"));
  EXPECT_NE(tag, quor_etag("h", "model2"));
  // Two quotes, the one-letter prefix and 16 hex digits.
  EXPECT_EQ(tag.size(), 2u + 1u + 16u);
  EXPECT_EQ(tag.front(), '"');
  EXPECT_EQ(tag.back(), '"');
}

// The failing rows show that the quotes take part in the comparison and that text after the
// closing quote spoils a match.
TEST(Etag, IfNoneMatchComparesWeakly) {
  const std::string tag = "\"habc\"";
  struct Case {
    const char* header;
    bool matches;
  } cases[] = {
      {"\"habc\"", true}, {"W/\"habc\"", true}, {"\"x\", W/\"habc\" ", true}, {"*", true}, {"", false},
      {"\"hab\"", false}, {"habc", false},      {"\"habc\"x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(quor_etag_matches(c.header, tag), c.matches) << c.header;
  EXPECT_TRUE(quor_etag_matches("\"habc\"", "W/\"habc\""));
  // "*" stands for any existing tag, and an empty one means there is none.
  EXPECT_FALSE(quor_etag_matches("*", ""));
}

TEST(Etag, RequestConditionComesFromIfNoneMatch) {
  ScopedEnv env;
  env.unset("HTTP_IF_NONE_MATCH");
  EXPECT_FALSE(quor_request_etag_matches("\"habc\""));
  env.set("HTTP_IF_NONE_MATCH", "W/\"habc\"");
  EXPECT_TRUE(quor_request_etag_matches("\"habc\""));
  EXPECT_FALSE(quor_request_etag_matches("\"hother\""));
}
