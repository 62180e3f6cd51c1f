/*
 * Checks the access gate and the identity lookup by setting environment variables and calling the
 * functions directly, with no route server involved. The GateEnv fixture clears the variables
 * first; tests that walk a table lay a second ScopedEnv over it for each row, so that one row's
 * settings don't reach the next. Identity tests call quor_identity_resolve with a directory rather
 * than the getters, which resolve once per process and would keep the first row's answer. A
 * refusal ends the process, so it is run in the child of a death test.
 */
#include "api/core/auth.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/password_token.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quor::api {

namespace {

// Every variable the gate and the identity read, cleared for the life of a test.
class GateEnv : public ::testing::Test {
 protected:
  // A value left in the developer's shell would change the results: with QUOR_AUTH=none exported,
  // for instance, each refusal expected below would turn into an admission.
  void SetUp() override {
    for (const char* name : {"QUOR_AUTH", "QUOR_PASSWORD", "QUOR_USER_ID", "X_AUTHENTICATED", "X_USER_ID",
                             "X_USER_EMAIL", "HTTP_X_QUOR_PASSWORD", "HTTP_COOKIE", "HTTP_AUTHORIZATION"})
      env.unset(name);
  }
  ScopedEnv env;
};

}  // namespace

TEST(CtEq, EqualOnlyWhenBothPresentAndIdentical) {
  EXPECT_TRUE(ct_eq("secret", "secret"));
  // Being empty differs from being absent: two empty strings are equal, while an empty one against
  // none is not.
  EXPECT_TRUE(ct_eq("", ""));
  EXPECT_FALSE(ct_eq("secret", "secreT"));
  // The lengths differ in both directions here, because a comparison that stopped at the shorter
  // text would take "secret" and "secret!" for equal.
  EXPECT_FALSE(ct_eq("secret", "secret!"));
  EXPECT_FALSE(ct_eq("secret!", "secret"));
  EXPECT_FALSE(ct_eq(std::nullopt, "secret"));
  EXPECT_FALSE(ct_eq("", std::nullopt));
}

TEST(PwCookie, FindsTheFirstQuorPwCookie) {
  struct Case {
    const char* header;
    // None stands for a missing cookie and for a present but empty one alike.
    std::optional<std::string> value;
  } cases[] = {
      {"quor_pw=abc", "abc"},
      {"a=1; quor_pw=abc; b=2", "abc"},
      {";;  quor_pw=abc", "abc"},
      {"quor_pw=abc \r", "abc"},
      {"quor_pw=wrong; quor_pw=abc", "wrong"},
      {"quor_pw=", std::nullopt},
      {"quor_pw = abc", std::nullopt},      // the name is "quor_pw "
      {"junk; quor_pw=abc", std::nullopt},  // the name runs across "junk; quor_pw"
      {"a=1", std::nullopt},
      {"", std::nullopt},
      {"quor_pw=a%20b", "a%20b"},  // not decoded
  };
  for (const auto& c : cases) EXPECT_EQ(quor_pw_cookie(c.header), c.value) << c.header;
  // A value that is too long is shortened, not refused: 300 bytes come back as 255.
  EXPECT_EQ(quor_pw_cookie("quor_pw=" + std::string(300, 'v'))->size(), 255u);
}

// A misspelt or empty setting has to land in the mode that refuses without a vouching gate. "NONE"
// gives "jwt", so a slip in the spelling closes the routes instead of opening them.
TEST_F(GateEnv, ModeIsPasswordOrNoneOnlyOnExactMatch) {
  struct Case {
    std::optional<std::string> setting;
    const char* mode;
  } cases[] = {{std::nullopt, "jwt"}, {"password", "password"}, {"none", "none"},
               {"Password", "jwt"},   {"passwd", "jwt"},        {"", "jwt"},
               {"NONE", "jwt"}};
  for (const auto& c : cases) {
    ScopedEnv e;
    // Unset and set to "" are separate rows, as the environment can tell them apart.
    c.setting ? e.set("QUOR_AUTH", *c.setting) : e.unset("QUOR_AUTH");
    EXPECT_EQ(quor_auth_mode_name(), c.mode) << c.setting.value_or("(unset)");
  }
}

// The fixture leaves QUOR_AUTH unset, so the loop runs in the default jwt mode. "1 " and "11"
// would pass a test that parsed a number or looked at the first byte only.
TEST_F(GateEnv, JwtModeTrustsOnlyAnExactOne) {
  for (const auto& [value, allowed] : std::vector<std::pair<std::optional<std::string>, bool>>{
           {"1", true}, {"1 ", false}, {"true", false}, {"11", false}, {std::nullopt, false}}) {
    ScopedEnv e;
    value ? e.set("X_AUTHENTICATED", *value) : e.unset("X_AUTHENTICATED");
    EXPECT_EQ(quor_auth_check(), allowed) << value.value_or("(unset)");
  }
  // The loop's ScopedEnv is gone by now and X_AUTHENTICATED is unset again, so the mode alone
  // admits this request.
  env.set("QUOR_AUTH", "none");
  EXPECT_TRUE(quor_auth_check());
}

TEST_F(GateEnv, PasswordModeAcceptsHeaderTokenCookieOrBearer) {
  env.set("QUOR_AUTH", "password").set("QUOR_PASSWORD", "s3cret");
  // The cookie carries this token, while the header and Bearer carry the password itself. Two rows
  // swap them, the password in the cookie and the token as Bearer, and both must be refused.
  const std::string token = quor_password_token("s3cret");
  struct Case {
    const char* what;
    // Here {} leaves the variable unset and "" sends an empty header. The three are alternatives:
    // a wrong header doesn't spoil a right cookie.
    std::optional<std::string> header, cookie, authorization;
    bool allowed;
  } cases[] = {
      {"nothing", {}, {}, {}, false},
      {"header", "s3cret", {}, {}, true},
      {"header, last byte differs", "s3creT", {}, {}, false},
      {"header, one byte extra", "s3cret!", {}, {}, false},
      {"empty header", "", {}, {}, false},
      {"token cookie after others", {}, "a=1; quor_pw=" + token + "; b=2", {}, true},
      {"token cookie with trailing blank", {}, "quor_pw=" + token + " \r", {}, true},
      {"cookie holding the password itself", {}, "quor_pw=s3cret", {}, false},
      {"only the first quor_pw cookie counts", {}, "quor_pw=x; quor_pw=" + token, {}, false},
      {"pair without = hides the cookie", {}, "junk; quor_pw=" + token, {}, false},
      {"... but Bearer still passes", {}, "junk; quor_pw=" + token, "Bearer s3cret", true},
      {"wrong header, right cookie", "nope", "quor_pw=" + token, {}, true},
      {"bearer in lower case with spaces", {}, {}, "bearer    s3cret", true},
      {"bearer without a value", {}, {}, "Bearer   ", false},
      {"bearer with the token", {}, {}, "Bearer " + token, false},
      {"basic scheme", {}, {}, "Basic s3cret", false},
  };
  for (const auto& c : cases) {
    ScopedEnv e;
    if (c.header) e.set("HTTP_X_QUOR_PASSWORD", *c.header);
    if (c.cookie) e.set("HTTP_COOKIE", *c.cookie);
    if (c.authorization) e.set("HTTP_AUTHORIZATION", *c.authorization);
    EXPECT_EQ(quor_auth_check(), c.allowed) << c.what;
  }
}

TEST_F(GateEnv, PasswordModeWithoutAPasswordRefusesEveryone) {
  env.set("QUOR_AUTH", "password").set("HTTP_X_QUOR_PASSWORD", "anything");
  env.set("HTTP_COOKIE", "quor_pw=").set("HTTP_AUTHORIZATION", "Bearer anything");
  EXPECT_FALSE(quor_auth_check());
  // An empty password counts as no password, just like the unset one above.
  env.set("QUOR_PASSWORD", "");
  EXPECT_FALSE(quor_auth_check());
}

TEST_F(GateEnv, RefusalAnswers401WithTheModesMessage) {
  // The threadsafe style starts the test program anew for each death test and runs this test up to
  // that statement, so the environment set before it is set again in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  env.set("QUOR_AUTH", "password").set("QUOR_PASSWORD", "s3cret").set("HTTP_X_QUOR_PASSWORD", "guess");
  // The answer goes to standard output; it is sent where the death test can match it.
  const auto answer_of_refusal = [] {
    ::dup2(2, 1);
    // Must not return here: if it did, the child would outlive the statement and the death test
    // would fail.
    quor_require_auth();
  };
  // The exit code is 0 because a refusal is a complete answer, with the failure told by the status
  // line. The pattern is a regular expression, hence the escaped braces; ".*" skips the headers
  // between the status and the body.
  EXPECT_EXIT(
      answer_of_refusal(), ::testing::ExitedWithCode(0),
      "Status: 401\r\n.*\\{\"ok\":false,\"error\":\"unauthorized\",\"message\":\"a valid X-Quor-Password header "
      "or quor_pw cookie is required\"\\}");
  // The wrong password header is still set but has no say in jwt mode; what counts is that
  // X_AUTHENTICATED is missing.
  env.set("QUOR_AUTH", "jwt");
  EXPECT_EXIT(answer_of_refusal(), ::testing::ExitedWithCode(0),
              "sign in \\(the dravel-server JWT gate refused this request\\)");
  env.set("QUOR_AUTH", "password").set("HTTP_X_QUOR_PASSWORD", "s3cret");
  quor_require_auth();  // admitted: returns instead of answering
}

// In the first row the name is the e-mail although the file holds "File Name": with user and
// e-mail both known, the file is not consulted. In the row on member names, "userId" is a number
// and "UserId" has 128 bytes, one above the limit of 127, so both are passed over and "id" gives
// "u-7" before "sub" is reached.
TEST_F(GateEnv, IdentityComesFromTheServerTheSettingOrTheFile) {
  const std::string full = R"({"userId":"file-user","email":"file@x","name":"File Name"})";
  struct Case {
    const char* what;
    std::optional<std::string> file;
    // Rows that don't name QUOR_AUTH run in jwt mode, where the X_USER_ variables count.
    std::vector<std::pair<const char*, std::string>> vars;
    const char *user, *email, *name;
  } cases[] = {
      {"jwt variables win and spare the file",
       full,
       {{"X_USER_ID", "jwt-user"}, {"X_USER_EMAIL", "jwt@x"}},
       "jwt-user",
       "jwt@x",
       "jwt@x"},
      {"the file fills only what is missing", full, {{"X_USER_ID", "jwt-user"}}, "jwt-user", "file@x", "File Name"},
      {"outside jwt mode the server variables are ignored",
       std::nullopt,
       {{"QUOR_AUTH", "password"}, {"X_USER_ID", "jwt-user"}, {"X_USER_EMAIL", "jwt@x"}, {"QUOR_USER_ID", "launcher"}},
       "launcher",
       "",
       "guest"},
      {"member names are tried in order for short strings",
       R"({"userId":42,"UserId":")" + std::string(128, 'u') +
           R"(","id":"u-7","sub":"s","Email":"e@x","displayName":"D"})",
       {},
       "u-7",
       "e@x",
       "D"},
      {"no sources at all", std::nullopt, {}, "", "", "guest"},
      {"a file that is not JSON", "not json", {}, "", "", "guest"},
      {"a file whose root is an array", R"(["userId","x"])", {}, "", "", "guest"},
  };
  for (const auto& c : cases) {
    // Each row gets its own directory, so a row without a file can't find the one written for the
    // row before.
    quor::test::TempDir data("quor-identity-test");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the resolver reads it.
    if (c.file) std::ofstream(data / "identity.json") << *c.file;
    ScopedEnv e;
    for (const auto& [name, value] : c.vars) e.set(name, value);
    const QuorIdentity id = quor_identity_resolve(data.path());
    EXPECT_EQ(id.user, c.user) << c.what;
    EXPECT_EQ(id.email, c.email) << c.what;
    EXPECT_EQ(id.name, c.name) << c.what;
  }
}

// Values from the environment are shortened to the limit, unlike an overlong user id in the file,
// which is skipped in favour of the next member name.
TEST_F(GateEnv, LongIdentityValuesAreCut) {
  env.set("X_USER_ID", std::string(200, 'a')).set("X_USER_EMAIL", std::string(300, 'b'));
  const QuorIdentity id = quor_identity_resolve("/nonexistent");
  EXPECT_EQ(id.user, std::string(127, 'a'));
  EXPECT_EQ(id.email, std::string(255, 'b'));
}

}  // namespace quor::api
