/*
 * Checks of who passes the gate, what a refused visitor is sent, and which credential goes on to
 * the API. Each test sets up a request as environment variables in a WebEnv and calls the gate's
 * functions directly. Refusals are read through quor_gate_refusal, which decides afresh on each
 * call; password_gate is not called here, because it ends the process on a refusal and remembers a
 * pass. The last test covers the card style, which also comes from a cookie or the configuration.
 */
#include "web/core/gate.h"

#include <gtest/gtest.h>

#include <ctime>

#include "common/password_token.h"
#include "tests/support/web_env.h"
#include "web/core/api_client.h"
#include "web/core/card_style.h"
#include "web/core/out.h"
#include "web/core/throttle.h"

namespace quor::web {

TEST(WebGate, ModeFromQuorAuth) {
  // The match is exact and case-sensitive, and whatever is not recognised falls back to "jwt". A
  // misspelt "nonee" therefore keeps the gate shut instead of opening it.
  const std::pair<const char*, const char*> cases[] = {
      {"password", "password"}, {"none", "none"}, {"Password", "jwt"}, {"", "jwt"}, {"jwt", "jwt"}, {"nonee", "jwt"}};
  for (const auto& [value, name] : cases) {
    WebEnv env;
    env.set("QUOR_AUTH", value);
    EXPECT_EQ(quor_auth_mode_name(), name) << value;
  }
}

TEST(WebGate, JwtModeTrustsOnlyAnExactOne) {
  // The value is compared as whole text, not read as a number or trimmed, so "11" and "1 " fail.
  const std::pair<const char*, bool> cases[] = {{"1", true}, {"true", false}, {"11", false}, {"1 ", false}};
  for (const auto& [value, passes] : cases) {
    WebEnv env;
    env.set("X_AUTHENTICATED", value);
    EXPECT_EQ(quor_authenticated(), passes) << value;
  }
  WebEnv env;
  EXPECT_FALSE(quor_authenticated());
  env.set("QUOR_AUTH", "none");
  EXPECT_TRUE(quor_authenticated());
}

TEST(WebGate, CookieLookup) {
  WebEnv env;
  // The double space is deliberate: quor_cookie skips any run of spaces and semicolons before a
  // name.
  env.set("HTTP_COOKIE", "a=1;  quor_pw=tok-en; b=2");
  EXPECT_EQ(quor_cookie("quor_pw", 256), "tok-en");
  EXPECT_EQ(quor_cookie("b", 256), "2");
  // The limit counts a terminating byte, so 4 leaves three bytes of "tok-en".
  EXPECT_EQ(quor_cookie("quor_pw", 4), "tok") << "cut to the buffer";
  EXPECT_FALSE(quor_cookie("missing", 256));
  EXPECT_FALSE(quor_cookie("", 256));
  // The name here is "quor_pw " with its trailing space, since everything before "=" belongs to
  // it.
  env.set("HTTP_COOKIE", "quor_pw =spaced");
  EXPECT_FALSE(quor_cookie("quor_pw", 256)) << "names are not trimmed";
  env.set("HTTP_COOKIE", "x=1; x=2");
  EXPECT_EQ(quor_cookie("x", 256), "1") << "the first match wins";
  env.unset("HTTP_COOKIE");
  EXPECT_FALSE(quor_cookie("x", 256));
}

TEST(WebGate, PasswordModePassesOnTheTokenCookieOrThePasswordHeader) {
  WebEnv env;
  env.set("QUOR_AUTH", "password").set("QUOR_PASSWORD", "s3cret");
  const std::string token = quor_password_token("s3cret");
  EXPECT_FALSE(quor_authenticated());
  env.set("HTTP_COOKIE", "quor_pw=" + token);
  EXPECT_TRUE(quor_authenticated());
  env.set("HTTP_COOKIE", "quor_pw=s3cret");
  EXPECT_FALSE(quor_authenticated()) << "the cookie holds the token, never the password";
  env.set("HTTP_X_QUOR_PASSWORD", "s3cret");
  EXPECT_TRUE(quor_authenticated()) << "a wrong cookie but the right header passes";
  // The five shared bytes all match, so only the length difference (5 against 6) makes quor_ct_eq
  // fail.
  env.set("HTTP_X_QUOR_PASSWORD", "s3cre");
  EXPECT_FALSE(quor_authenticated());
  // An empty header would equal an empty password. quor_password_credential returns before any
  // comparison when no password is configured.
  env.set("QUOR_PASSWORD", "").set("HTTP_X_QUOR_PASSWORD", "");
  EXPECT_FALSE(quor_authenticated()) << "without a password nobody passes";
}

TEST(WebGate, ExpiredAndSignedOutTokensNoLongerPass) {
  WebEnv env;
  env.set("QUOR_AUTH", "password").set("QUOR_PASSWORD", "s3cret");
  const long long now = std::time(nullptr);
  // The token is correctly made for this password but was issued five seconds too long ago, so age
  // alone must refuse it.
  env.set("HTTP_COOKIE",
          "quor_pw=" + quor_password_token_at("s3cret", now - QUOR_TOKEN_MAX_AGE - 5, "0123456789abcdef"));
  EXPECT_FALSE(quor_authenticated()) << "older than the cookie's age";
  const std::string token = quor_password_token("s3cret");
  env.set("HTTP_COOKIE", "quor_pw=" + token);
  EXPECT_TRUE(quor_authenticated());
  ASSERT_TRUE(quor_token_sign_out(quor_signed_out_path(quor_web_data_dir()), token, now));
  EXPECT_FALSE(quor_authenticated()) << "signed out";
  // A new token for the same password differs from the signed-out one. Signing out ends one
  // sign-in, not all that share the password.
  env.set("HTTP_COOKIE", "quor_pw=" + quor_password_token("s3cret"));
  EXPECT_TRUE(quor_authenticated()) << "another sign-in is not affected";
}

TEST(WebGate, WrongHeaderPasswordsAreThrottledPerAddress) {
  WebEnv env;
  env.set("QUOR_AUTH", "password").set("QUOR_PASSWORD", "s3cret").set("REMOTE_ADDR", "192.0.2.7");
  env.request("/?format=json").set("HTTP_X_QUOR_PASSWORD", "guess");
  // Each quor_gate_refusal call with a header password counts as one guess. The free ones are
  // compared and get a 401; the next call is held back with a 429.
  for (int i = 0; i < QUOR_THROTTLE_FREE; ++i)
    EXPECT_TRUE(quor_gate_refusal()->starts_with("Status: 401\r\n")) << "try " << i;
  const auto throttled = quor_gate_refusal();
  EXPECT_TRUE(throttled->starts_with("Status: 429\r\nRetry-After: ")) << *throttled;
  env.set("HTTP_X_QUOR_PASSWORD", "s3cret");
  // The wait is checked before the password is compared, so the answer does not reveal that this
  // guess was right.
  EXPECT_TRUE(quor_gate_refusal()->starts_with("Status: 429\r\n")) << "even the right password waits";
  env.set("REMOTE_ADDR", "192.0.2.8").set("HTTP_X_QUOR_PASSWORD", "guess");
  EXPECT_TRUE(quor_gate_refusal()->starts_with("Status: 401\r\n")) << "another address is not held back";
  // Waiting out the back-off does not forget the count: the next wrong guess waits longer.
  const auto attempt_at = [&](long long when) {
    // Uses the same directory and address as the gate but takes the time as an argument, so the
    // test can move forward without sleeping. Constructing the attempt already counts a guess,
    // even when only wait() is read.
    return SignInAttempt(quor_throttle_dir(quor_web_data_dir()), "192.0.2.7", when);
  };
  // Ten seconds before the count would be forgotten, measured from now.
  const long long late = std::time(nullptr) + QUOR_THROTTLE_KEEP - 10;
  EXPECT_FALSE(attempt_at(late).wait()) << "the wait is over";
  EXPECT_TRUE(attempt_at(late).wait()) << "the count was kept, so this guess waits";
  // Measured from late, because the guesses made at that time renewed the count.
  const long long next_day = late + QUOR_THROTTLE_KEEP + 1;
  EXPECT_FALSE(attempt_at(next_day).wait());
  EXPECT_FALSE(attempt_at(next_day).wait()) << "a day after the last failure the count is forgotten";
  // Clears the guesses counted by the two probes above, so the gate call below starts with nothing
  // held against the address.
  attempt_at(next_day).passed();
  env.set("REMOTE_ADDR", "192.0.2.7").set("HTTP_X_QUOR_PASSWORD", "s3cret");
  EXPECT_FALSE(quor_gate_refusal()) << "a success clears the count";
}

TEST(WebGate, RefusalIsJson401OrARedirectWithTheEncodedPath) {
  WebEnv env;
  env.set("QUOR_AUTH", "password").set("QUOR_PASSWORD", "s3cret");
  env.request("/title?id=tt1&format=json");
  // The whole answer is compared, including header order and the final newline. JSON is chosen
  // before the mode is looked at, so password mode gives no redirect here.
  EXPECT_EQ(quor_gate_refusal(), "Status: 401\r\n" + std::string(QUOR_JSON_HEADERS) +
                                     "Content-Type: application/json; charset=utf-8\r\n\r\n"
                                     "{\"ok\":false,\"error\":\"unauthorized\",\"message\":\"Sign in first.\"}\n");
  env.request("/watch?id=tt1375666").set("HTTP_X_FORWARDED_PREFIX", "/media");
  const auto refusal = quor_gate_refusal();
  ASSERT_TRUE(refusal);
  // Only the request path is encoded: "/", "?" and "=" become %2F, %3F and %3D. The /media prefix
  // is put in front of the link and does not appear inside "next".
  EXPECT_TRUE(refusal->starts_with("Status: 302\r\nLocation: /media/login?next=%2Fwatch%3Fid%3Dtt1375666\r\n"))
      << *refusal;
  env.set("HTTP_X_QUOR_PASSWORD", "s3cret");
  EXPECT_FALSE(quor_gate_refusal());
}

TEST(WebGate, JwtModeRefusesUnlessTheRouteServerVouched) {
  WebEnv jwt;
  jwt.request("/");
  const auto refusal = quor_gate_refusal();
  ASSERT_TRUE(refusal) << "no sign-in gate in front: nobody passes";
  EXPECT_TRUE(refusal->starts_with("Status: 401\r\n")) << *refusal;
  // The page must tell the owner which setting turns on the web's own sign-in.
  EXPECT_NE(refusal->find("QUOR_AUTH=password"), std::string::npos);
  jwt.request("/?format=json");
  EXPECT_NE(quor_gate_refusal()->find("\"unauthorized\""), std::string::npos);
  jwt.set("X_AUTHENTICATED", "1");
  EXPECT_FALSE(quor_gate_refusal());
  WebEnv none;
  none.set("QUOR_AUTH", "none");
  EXPECT_FALSE(quor_gate_refusal());
}

TEST(WebGate, PasswordCookieLine) {
  WebEnv env;
  env.set("QUOR_PASSWORD", "s3cret");
  sbuf sb;
  quor_set_password_cookie(sb, 600);
  const std::string line = sb.str();
  ASSERT_TRUE(line.starts_with("quor_pw=")) << line;
  // "quor_pw=" is eight characters long, so the token runs from offset 8 to the first semicolon.
  const std::string token = line.substr(8, line.find(';') - 8);
  EXPECT_TRUE(quor_password_token_valid(token, "s3cret", std::time(nullptr)));
  EXPECT_EQ(line.substr(8 + token.size()), "; Path=/; Max-Age=600; HttpOnly; SameSite=Lax\n");
  env.set("HTTP_X_FORWARDED_PROTO", "https");
  sbuf secure;
  quor_set_password_cookie(secure, 600);
  EXPECT_TRUE(secure.str().ends_with("; HttpOnly; SameSite=Lax; Secure\n")) << "over HTTPS only";
  env.set("HTTP_X_FORWARDED_PREFIX", "/media/");
  // The trailing slash of the prefix is dropped. A browser removes a cookie only when the path
  // matches the one it was set with, so setting and clearing must build Path alike.
  EXPECT_EQ(quor_clear_password_cookie(), "quor_pw=; Path=/media; Max-Age=0; HttpOnly; SameSite=Lax");
}

TEST(WebGate, CredentialForwardedToTheApi) {
  WebEnv env;
  EXPECT_FALSE(quor_api_credential_header()) << "jwt without dv_token";
  env.set("HTTP_COOKIE", "dv_token=abc");
  EXPECT_EQ(quor_api_credential_header(), "Cookie: dv_token=abc");
  env.set("QUOR_AUTH", "password").set("QUOR_PASSWORD", "pw").set("HTTP_X_QUOR_PASSWORD", "pw");
  EXPECT_EQ(quor_api_credential_header(), "X-Quor-Password: pw");
  env.set("HTTP_COOKIE", "quor_pw=tok");
  EXPECT_EQ(quor_api_credential_header(), "X-Quor-Password: pw") << "the credential that passed, not the bad cookie";
  const std::string token = quor_password_token("pw");
  env.set("HTTP_COOKIE", "quor_pw=" + token).set("HTTP_X_QUOR_PASSWORD", "guess");
  // A valid cookie is tried first, so the wrong header beside it neither blocks the request nor
  // gets forwarded.
  EXPECT_EQ(quor_api_credential_header(), "Cookie: quor_pw=" + token);
  env.set("HTTP_COOKIE", "").set("HTTP_X_QUOR_PASSWORD", "guess");
  EXPECT_FALSE(quor_api_credential_header()) << "nothing passed, nothing forwarded";
  EXPECT_EQ(quor_api_headers(true).back(), "Content-Type: application/json");
  env.set("QUOR_AUTH", "none");
  // Nothing is forwarded in this mode, although the header guess is still set.
  EXPECT_TRUE(quor_api_headers(false).empty());
}

TEST(WebGate, UserIdentity) {
  WebEnv env;
  env.set("QUOR_USER_ID", "owner");
  EXPECT_EQ(quor_user_id(), "owner");
  env.set("X_USER_ID", "u1").set("X_USER_EMAIL", "a@b.c");
  // The request's X_USER_ID comes before the configured QUOR_USER_ID, which serves only when the
  // former is empty.
  EXPECT_EQ(quor_user_id(), "u1");
  EXPECT_EQ(quor_user_email(), "a@b.c");
}

TEST(WebCardStyle, CookieOverridesConfiguration) {
  WebEnv env;
  EXPECT_EQ(quor_card_style_compute(), 0);
  env.set("QUOR_CARD_STYLE", "classic");
  EXPECT_EQ(quor_card_style_compute(), 1);
  env.set("HTTP_COOKIE", "quor_card=tv");
  EXPECT_EQ(quor_card_style_compute(), 0);
  // The reverse of the pair above, so the cookie is seen to win in both directions.
  env.set("QUOR_CARD_STYLE", "tv").set("HTTP_COOKIE", "quor_card=classic");
  EXPECT_EQ(quor_card_style_compute(), 1);
  EXPECT_EQ(quor_card_style_parse(nullptr), -1);
  EXPECT_EQ(quor_card_style_parse("Classic"), -1);
  EXPECT_STREQ(quor_card_style_name(1), "classic");
  // A number outside the known styles is named "tv", the same style as 0.
  EXPECT_STREQ(quor_card_style_name(7), "tv");
}

}  // namespace quor::web
