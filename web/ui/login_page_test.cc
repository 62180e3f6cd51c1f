/*
 * Renders both pages into a buffer and checks the resulting HTML through XPath queries, with a
 * forwarded prefix set so that the form addresses show whether it was applied.
 */
#include "web/ui/login_page.h"

#include <gtest/gtest.h>

#include "tests/support/html_probe.h"
#include "tests/support/web_env.h"

namespace quor::web {

TEST(LoginPage, FormCarriesNextAndTheError) {
  WebEnv env;
  env.set("HTTP_X_FORWARDED_PREFIX", "/media");
  sbuf sb;
  // The apostrophes would end the single-quoted value attribute if written raw, and the angle
  // brackets would read as a tag, so both strings must come back unchanged from the parsed page.
  quor_login_page(sb, "/watch?id=tt1&s='1'", "Wrong <password>");
  const HtmlProbe p(sb.view());
  EXPECT_EQ(p.attr("//main//form", "action"), "/media/login");
  EXPECT_EQ(p.attr("//main//form", "method"), "post");
  EXPECT_EQ(p.attr("//input[@name='next']", "value"), "/watch?id=tt1&s='1'");
  EXPECT_EQ(p.attr("//input[@name='password']", "type"), "password");
  EXPECT_EQ(p.text("//div[@class='login-err']"), "Wrong <password>");
  sbuf plain;
  // A browser reads "//evil" as another host, so the field must fall back to "/".
  quor_login_page(plain, "//evil", "");
  const HtmlProbe q(plain.view());
  EXPECT_EQ(q.count("//div[@class='login-err']"), 0);
  EXPECT_EQ(q.attr("//input[@name='next']", "value"), "/");
}

TEST(LogoutPage, OffersOneButtonThatPostsTheSignOut) {
  WebEnv env;
  env.set("HTTP_X_FORWARDED_PREFIX", "/media");
  sbuf sb;
  quor_logout_page(sb);
  const HtmlProbe p(sb.view());
  EXPECT_EQ(p.text("//main//h1"), "Sign out");
  EXPECT_EQ(p.attr("//main//form", "action"), "/media/logout");
  EXPECT_EQ(p.attr("//main//form", "method"), "post");
  EXPECT_EQ(p.count("//main//form//button[@type='submit']"), 1);
}

}  // namespace quor::web
