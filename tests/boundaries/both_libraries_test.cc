// One program linking both route libraries: each library's names resolve to its own code,
// and each reads its own settings table with its own rules.
#include <gtest/gtest.h>

#include <optional>

#include "api/core/auth.h"
#include "api/core/config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/web_env.h"
#include "web/core/config.h"
#include "web/core/gate.h"

namespace {

// The settings are read once per process: set everything before the first read.
class BothLibraries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    env_.emplace();
    env_->set("QUOR_LANGUAGE", "").set("QUOR_AUTH", "password").set("QUOR_PASSWORD", "pw");
  }
  static void TearDownTestSuite() { env_.reset(); }
  static inline std::optional<ScopedEnv> env_;
};

TEST_F(BothLibraries, AnEmptySettingIsAbsentForTheApiAndPresentForTheWeb) {
  quor::web::WebEnv web;  // reloads the web table from the environment
  EXPECT_EQ(quor::api::quor_config("QUOR_LANGUAGE", "en-US"), "en-US");
  EXPECT_EQ(quor::web::quor_config("QUOR_LANGUAGE", "en-US"), "");
  EXPECT_EQ(quor::web::quor_config_opt("QUOR_LANGUAGE"), std::optional<std::string>(""));
}

TEST_F(BothLibraries, EachGateSpeaksItsOwnLanguage) {
  quor::web::WebEnv web;
  web.set("QUOR_AUTH", "password");
  EXPECT_EQ(quor::api::quor_auth_mode_name(), "password");
  EXPECT_EQ(quor::web::quor_auth_mode_name(), "password");
  EXPECT_EQ(quor::web::quor_auth_mode(), quor::web::QUOR_AUTH_PASSWORD);
}

TEST_F(BothLibraries, TheTablesAreApart) {
  quor::web::WebEnv web;
  web.conf("QUOR_ONLY_IN_WEB_CONF=web\n");
  EXPECT_EQ(quor::web::quor_config("QUOR_ONLY_IN_WEB_CONF", "none"), "web");
  EXPECT_EQ(quor::api::quor_config("QUOR_ONLY_IN_WEB_CONF", "none"), "none");
}

}  // namespace
