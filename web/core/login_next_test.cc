/*
 * Runs a table of addresses through quor_login_next and checks which come back whole and which
 * become "/".
 */
#include "web/core/login_next.h"

#include <gtest/gtest.h>

namespace quor::web {

TEST(LoginNext, OnlyLocalPathsAreFollowed) {
  // The line break case matters because CR LF in a redirect address could start a new header.
  const std::pair<const char*, const char*> cases[] = {
      {"/title?id=tt1", "/title?id=tt1"},
      {"/", "/"},
      {"//evil.example", "/"},
      {"/\\evil.example", "/"},
      {"https://evil.example", "/"},
      {"", "/"},
      {"title", "/"},
      {"/a\r\nSet-Cookie: x", "/"},
      {"/a\\b", "/"},
  };
  for (const auto& [next, followed] : cases) EXPECT_EQ(quor_login_next(next), followed) << next;
}

}  // namespace quor::web
