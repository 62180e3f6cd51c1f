#include "web/core/post_guard.h"

#include <gtest/gtest.h>

#include "tests/support/web_env.h"
#include "web/core/api_client.h"

using namespace quor::web;

namespace {

// A request with the given method, Host, Origin and Referer ("" leaves a header out).
struct Request {
  const char* method;
  const char* host;
  const char* origin;
  const char* referer;
};

std::optional<std::string> refusal(const Request& r, const char* site_url = "") {
  WebEnv env;
  env.set("REQUEST_METHOD", r.method).set("HTTP_HOST", r.host);
  for (const auto& [name, value] : {std::pair{"HTTP_ORIGIN", r.origin}, std::pair{"HTTP_REFERER", r.referer}}) {
    if (*value)
      env.set(name, value);
    else
      env.unset(name);
  }
  if (*site_url) env.set("QUOR_SITE_URL", site_url);
  return quor_post_refusal();
}

}  // namespace

TEST(PostGuard, OnlySameSitePostsMayChangeState) {
  struct Case {
    Request request;
    const char* refused;  // "" when allowed
  } cases[] = {
      {{"POST", "tv.local:8154", "http://tv.local:8154", ""}, ""},
      {{"POST", "tv.local:8154", "https://TV.local:8154", ""}, ""},  // scheme and case do not matter
      {{"POST", "tv.local:8154", "", "http://tv.local:8154/title?id=tt1"}, ""},
      {{"GET", "tv.local:8154", "http://tv.local:8154", ""}, "method"},
      {{"POST", "tv.local:8154", "http://evil.example", ""}, "origin"},
      {{"POST", "tv.local:8154", "http://tv.local:8155", ""}, "origin"},
      {{"POST", "tv.local:8154", "null", "http://tv.local:8154/"}, "origin"},
      {{"POST", "tv.local:8154", "", ""}, "origin"},
      {{"POST", "tv.local:8154", "", "http://evil.example/?http://tv.local:8154"}, "origin"},
      {{"POST", "tv.local:8154", "http://tv.local:8154@evil.example", ""}, "origin"},
      {{"POST", "", "http://tv.local:8154", ""}, "origin"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal(c.request).value_or(""), c.refused)
        << c.request.method << " " << c.request.origin << " " << c.request.referer;
  // Behind a published address the site's own origin is the one to match.
  EXPECT_FALSE(refusal({"POST", "127.0.0.1:8154", "https://tv.example.org", ""}, "https://tv.example.org"));
  EXPECT_EQ(refusal({"POST", "127.0.0.1:8154", "http://127.0.0.1:8154", ""}, "https://tv.example.org"), "origin");
}

TEST(PostGuard, CookieLinesUnderThePrefix) {
  WebEnv env;
  EXPECT_EQ(quor_cookie_line("quor_profile", "3", 60),
            "Set-Cookie: quor_profile=3; Path=/; Max-Age=60; HttpOnly; SameSite=Lax\r\n");
  env.set("HTTP_X_FORWARDED_PREFIX", "/media");
  EXPECT_EQ(quor_cookie_line("quor_card", "tv", 0),
            "Set-Cookie: quor_card=tv; Path=/media; Max-Age=0; HttpOnly; SameSite=Lax\r\n");
}

TEST(PostGuard, SetCookieHeaderEndsOnceWithCrlf) {
  for (const char* line : {"quor_pw=t; Path=/", "quor_pw=t; Path=/\n", "quor_pw=t; Path=/\r\n"})
    EXPECT_EQ(quor_set_cookie_header(line), "Set-Cookie: quor_pw=t; Path=/\r\n") << line;
}

TEST(ProfileCookie, IsForwardedToTheApiAsTheProfile) {
  WebEnv env;
  EXPECT_EQ(quor_api_profile_path("/home?cap=40"), "/home?cap=40");  // no cookie
  struct Case {
    const char* cookie;
    const char* path;
    const char* want;
  } cases[] = {
      {"quor_profile=10", "/home?cap=40", "/home?cap=40&profile=10"},
      {"a=1; quor_profile=0", "/account", "/account?profile=0"},
      {"quor_profile=1", "/watchlist?profile=4", "/watchlist?profile=4"},
      {"quor_profile=1", "/watchlist?xprofile=4", "/watchlist?xprofile=4&profile=1"},
      {"quor_profile=65", "/account", "/account"},
      {"quor_profile=1;x", "/account", "/account?profile=1"},
      {"quor_profile=-1", "/account", "/account"},
      {"quor_profile=1%26admin", "/account", "/account"},
  };
  for (const Case& c : cases) {
    env.set("HTTP_COOKIE", c.cookie);
    EXPECT_EQ(quor_api_profile_path(c.path), c.want) << c.cookie;
  }
}
