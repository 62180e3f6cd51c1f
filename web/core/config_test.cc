/*
 * Checks of the settings table as routes read it, through quor_config, quor_config_opt and
 * quor_config_int. Each test builds its own WebEnv, gives it variables and quor.conf text, and
 * then compares what the lookups return. Together they fix which source wins, what counts as
 * present, and which names survive when the table is full.
 */
#include "web/core/config.h"

#include <gtest/gtest.h>

#include "tests/support/web_env.h"

namespace quor::web {

TEST(WebConfig, FileLinesFollowQuoteSpaceAndCommentRules) {
  WebEnv env;
  env.conf(
      "QUOR_SITE_URL = \"https://media.example.org\"\r\n"
      "# QUOR_AUTH=none\n"
      "   \t# indented comment\n"
      "=orphan\n"
      "QUOR_TIMEOUT=45  \n"
      "QUOR_TIMEOUT=99\n"
      "QUOR_PLAIN=a b\n"
      "QUOR_QUOTED=\"a b\"\n"
      "no equals sign\n");
  EXPECT_EQ(quor_config("QUOR_SITE_URL", ""), "https://media.example.org");
  EXPECT_EQ(quor_config("QUOR_AUTH", "fallback"), "fallback");
  EXPECT_EQ(quor_config_int("QUOR_TIMEOUT", 0), 45) << "the first definition wins";
  // The fallbacks differ on purpose: if both names were missing, "" and "x" would not compare
  // equal.
  EXPECT_EQ(quor_config("QUOR_PLAIN", ""), quor_config("QUOR_QUOTED", "x"));
  // The "=orphan" line must not create an entry with an empty name.
  EXPECT_FALSE(quor_config_opt(""));
}

TEST(WebConfig, EnvironmentWinsAndAnEmptyVariableHidesTheFile) {
  WebEnv env;
  env.set("QUOR_CARD_STYLE", "classic").set("QUOR_SITE_URL", "").set("quor_lower", "x");
  // The file repeats all three names with other values, so each result shows which source it came
  // from.
  env.conf("QUOR_CARD_STYLE=tv\nQUOR_SITE_URL=https://file.example\nquor_lower=file\n");
  EXPECT_EQ(quor_config("QUOR_CARD_STYLE", ""), "classic");
  EXPECT_EQ(quor_config("QUOR_SITE_URL", "fallback"), "") << "present but empty";
  EXPECT_EQ(quor_config("quor_lower", ""), "file") << "lower-case environment names are not taken";
}

TEST(WebConfig, TableHoldsAtMost64Entries) {
  WebEnv env;
  std::string file;
  for (int i = 0; i < 80; ++i) file += "QUOR_TEST_KEY_" + std::to_string(i) + "=v\n";
  env.conf(file);
  EXPECT_EQ(cfg_size(), QUOR_WEB_CFG_MAX);
  EXPECT_FALSE(quor_config_opt("QUOR_TEST_KEY_79"));
}

TEST(WebConfig, QuorSettingsAreNeverPushedOutByALargeEnvironment) {
  WebEnv env;
  ScopedEnv crowd;
  for (int i = 0; i < 80; ++i) crowd.set("OWNER_VARIABLE_" + std::to_string(i), "x");
  env.set("QUOR_AUTH", "password").set("QUOR_PASSWORD", "pw");
  // With the two names above this makes 72 QUOR_ names, more than QUOR_WEB_CFG_MAX, and the last
  // one must still be found.
  for (int i = 0; i < 70; ++i) env.set("QUOR_EXTRA_" + std::to_string(i), "y");
  EXPECT_EQ(quor_config("QUOR_AUTH", "jwt"), "password");
  EXPECT_EQ(quor_config("QUOR_PASSWORD", ""), "pw");
  EXPECT_EQ(quor_config("QUOR_EXTRA_69", ""), "y");
  EXPECT_FALSE(quor_config_opt("OWNER_VARIABLE_79")) << "other names still only while room is left";
}

TEST(WebConfig, IntegerReading) {
  WebEnv env;
  env.conf("A=30s\nB=x\nC=\nD=-5\n");
  EXPECT_EQ(quor_config_int("A", 7), 30);
  EXPECT_EQ(quor_config_int("B", 7), 7);
  EXPECT_EQ(quor_config_int("C", 7), 7);
  EXPECT_EQ(quor_config_int("D", 7), -5);
  EXPECT_EQ(quor_config_int("MISSING", 7), 7);
}

}  // namespace quor::web
