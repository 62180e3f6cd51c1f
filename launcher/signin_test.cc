/*
 * Pins the JSON escaping, the sign-in request body and the reading of a user id from a token, with
 * no network involved. The helper escaped gives json_escape a buffer well above the escape limit,
 * so a shortened result shows that limit and not a full buffer. The tokens are built in the test,
 * so the user id cases turn on their dots and payload alone.
 */
#include "launcher/signin.h"

#include <gtest/gtest.h>

#include "tests/support/test_token.h"

namespace {

using quor::test::token_with;

std::string escaped(std::string_view text) {
  SecretText out(4096);
  json_escape(text, out);
  return std::string(out.view());
}

TEST(JsonEscape, EscapesQuotesBackslashesAndControlBytesOnly) {
  EXPECT_EQ(escaped(R"(a"b\c/d)"), R"(a\"b\\c/d)");
  EXPECT_EQ(escaped("tab\there\x01\x1f"), "tab\\u0009here\\u0001\\u001f");
  EXPECT_EQ(escaped("\xc3\xa9\x7f"), "\xc3\xa9\x7f");
}

TEST(JsonEscape, StopsOnceTheEscapedTextReachesItsLimit) {
  // The limit is on the output: 255 plain bytes and 255 quotes (510 bytes) pass whole, while
  // six-byte escapes stop early.
  EXPECT_EQ(escaped(std::string(255, 'a')).size(), 255u);
  // 99 control bytes make 594 bytes; the 100th still starts below the limit.
  EXPECT_EQ(escaped(std::string(255, '\x01')).size(), 600u);
  EXPECT_EQ(escaped(std::string(255, '"')).size(), 510u);
}

TEST(SigninBody, CarriesEmailAndPassword) {
  SecretText body(SIGNIN_BODY_MAX);
  signin_body("me@x.org", "p\"w", body);
  EXPECT_EQ(body.view(), R"({"u":"me@x.org","p":"p\"w"})");
  signin_body(std::string(255, '\x02'), std::string(255, '\x03'), body);
  // Each value stops at 600 bytes; the 15 are the fixed JSON around them, 6 bytes before the
  // first, 7 between and 2 after.
  EXPECT_EQ(body.size(), 2 * 600u + 15u);  // fits the body buffer
  body.wipe();
  EXPECT_TRUE(body.empty());
}

TEST(UserIdFromToken, TakesTheFirstClaimWithAValue) {
  struct row {
    std::string token;
    std::string want;
  };
  // The order inside the JSON does not matter: nameid wins although sub stands before it. A long
  // id is cut to 127 bytes.
  const row rows[] = {
      {token_with(R"({"sub":"s1","nameid":"n1"})"), "n1"},
      {token_with(R"({"http://schemas/nameidentifier":"ni","sub":"s"})"), "ni"},
      {token_with(R"({"sub":"only-sub"})"), "only-sub"},
      {token_with(R"({"nameid":"","sub":"s2"})"), "s2"},
      {token_with(R"({"nameid":7,"sub":"s3"})"), "s3"},  // not a string: on to the next claim
      {token_with(R"({"nameid" : "spaced"})"), "spaced"},
      {token_with(R"({"role":"x"})"), ""},
      {token_with(std::string(R"({"nameid":")") + std::string(200, 'u') + "\"}"), std::string(127, 'u')},
      {"no-dots-here", ""},
      {"one." + base64url_encode(R"({"sub":"x"})"), ""},
      {"h.a+b.", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(user_id_from_token(r.token), r.want) << r.token;
}

}  // namespace
