/*
 * Renders the account and settings contents from fixed input and checks the HTML through XPath
 * queries. The account tests share one account fixture through content() and vary only the two
 * lists, where null stands for a failed load and "[]" for an empty list. Each test creates a
 * WebEnv before rendering, and the settings test also uses it to set the cookie header.
 */
#include "web/ui/account_page.h"

#include <gtest/gtest.h>

#include "tests/support/html_probe.h"
#include "tests/support/parse_json.h"
#include "tests/support/web_env.h"
#include "web/ui/settings_page.h"

using namespace quor::web;
namespace json = quor::json;

namespace {

using quor::test::parse_json;

// Each odd value drives a branch: the name "guest" forces the step to display_name, the angle
// brackets there check escaping, the expiry has a time to cut off, one profile has a poster and
// another is turned off.
const char* kAccount = R"({"ok":true,"name":"guest","user_id":"5d8f-1","email":"me@example.org",
  "display_name":"Demo <Viewer>","profile":1,
  "memberships":[{"type":1,"name":"Premium","active":true,"expiration":"2030-12-31T23:59:59Z",
                  "description":"Thanks for being a Premium member"}],
  "profiles":[{"id":0,"name":"Main","poster":"https://img/main.png","enabled":true},
              {"id":1,"name":"Kids","poster":"","enabled":true},{"id":2,"name":"Guest","poster":"","enabled":false}]})";

// AccountPage holds only pointers, so the parsed account must live until the rendering is done;
// the string returned no longer depends on it. The last value, 1, is the current profile, not the
// "profile" field of the fixture.
std::string content(const json::Value* cont, const json::Value* watch) {
  const json::Doc account = parse_json(kAccount);
  sbuf sb;
  quor_account_content(sb, {&account.root(), cont, watch, 1});
  return sb.str();
}

}  // namespace

TEST(AccountPage, IdentityMembershipAndProfiles) {
  WebEnv env;
  const json::Doc empty = parse_json("[]");
  const HtmlProbe h(content(&empty.root(), &empty.root()));
  EXPECT_EQ(h.text("//h1[@class='acct-name']"), "Demo <Viewer>");  // not the raw id
  EXPECT_EQ(h.text("//p[@class='acct-mail']"), "me@example.org");
  // Also fixes the order, description before expiry, and the cut of the timestamp at its T.
  EXPECT_EQ(h.texts("//div[@class='acct-member']/span"),
            (std::vector<std::string>{"Thanks for being a Premium member", "Active until 2030-12-31"}));
  // Three forms, because the profile that is turned off keeps its tile; the count of disabled
  // buttons below covers that one.
  EXPECT_EQ(h.count("//form[@action='/profile']"), 3);
  EXPECT_EQ(h.attrs("//form[@action='/profile']/input[@name='profile']", "value"),
            (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(h.attr("//button[@aria-current]/ancestor::form/input[@name='profile']", "value"), "1");
  EXPECT_EQ(h.count("//button[@class='acct-profile' and @disabled]"), 1);
  EXPECT_EQ(h.attr("//span[@class='acct-pic']/img", "src"), "https://img/main.png");
  EXPECT_EQ(h.count("//p[@class='acct-empty']"), 2);  // nothing to resume, empty watchlist
}

TEST(AccountPage, ContinueCardsResumeAndCanBeRemoved) {
  WebEnv env;
  const json::Doc cont = parse_json(R"([{"imDbId":"tt7","title":"Show","season":1,"episode":2,"position":600,
      "duration":3600,"fraction":0.17},{"imDbId":"tt8","title":"Film","season":0,"episode":0,"position":0,"duration":0}])");
  const json::Doc watch = parse_json(R"([{"imDbId":"tt9","title":"Later","added":"1"}])");
  const HtmlProbe h(content(&cont.root(), &watch.root()));
  // The first card resumes its episode at position 600. The second has season, episode and
  // position 0, so its link carries the id alone.
  EXPECT_EQ(h.attrs("//section[@id='continue']//a[contains(@class,'quor-card')]", "href"),
            (std::vector<std::string>{"/watch?id=tt7&s=1&e=2&t=600", "/watch?id=tt8"}));
  EXPECT_EQ(h.count("//section[@id='continue']//form[@action='/continue' and @method='post']"), 2);
  // Unlike the link, the remove form keeps the zero: the film's e is sent as "0".
  EXPECT_EQ(h.attrs("//section[@id='continue']//form/input[@name='e']", "value"), (std::vector<std::string>{"2", "0"}));
  EXPECT_EQ(h.attr("//section[@id='watchlist']//form[@action='/watchlist']/input[@name='action']", "value"), "remove");
  EXPECT_EQ(h.attr("//section[@id='watchlist']//form/input[@name='back']", "value"), "/account#watchlist");
}

TEST(AccountPage, FailedListsAndSignedOutVisitors) {
  WebEnv env;
  const HtmlProbe failed(content(nullptr, nullptr));
  // Two null lists give two notes with a retry link, which tells a failed load from an empty list.
  EXPECT_EQ(failed.count("//p[@class='acct-empty']/a[text()='Try again']"), 2);
  sbuf sb;
  quor_account_signed_out(sb, false);
  const HtmlProbe out(sb.str());
  EXPECT_EQ(out.text("//h1"), "Not signed in to DRAVE+");
  EXPECT_NE(out.text("//p").find("dravel-quor login"), std::string::npos);
}

TEST(SettingsPage, PlainFormWithTheSavedChoices) {
  WebEnv env;
  sbuf sb;
  // The saved choices go in as arguments: 1 must come back as the checked "classic" card, "light"
  // as the checked theme, and true as the saved note. The last argument is left out, which must
  // select "show" for watched titles.
  quor_settings_content(sb, 1, "light", true);
  const HtmlProbe h(sb.str());
  EXPECT_EQ(h.attr("//form", "method"), "post");
  EXPECT_EQ(h.attr("//form", "action"), "/settings");
  EXPECT_EQ(h.attr("//input[@name='card' and @checked]", "value"), "classic");
  EXPECT_EQ(h.attr("//input[@name='theme' and @checked]", "value"), "light");
  EXPECT_EQ(h.count("//input[@name='theme']"), 3);
  EXPECT_EQ(h.count("//span[@class='set-preview']/*"), 2);  // one preview card per style
  EXPECT_EQ(h.text("//p[@class='set-saved']"), "Your settings are saved.");
  EXPECT_EQ(h.attr("//input[@name='watched' and @checked]", "value"), "show");
  sbuf hiding;
  // The same content with the last argument true must switch the watched choice to "hide".
  quor_settings_content(hiding, 0, "system", false, true);
  EXPECT_EQ(HtmlProbe(hiding.str()).attr("//input[@name='watched' and @checked]", "value"), "hide");
  // The header is changed twice within one test, so the cookie has to be read afresh on each call.
  // A value that is not a known theme must give no theme at all, not the text of the cookie.
  env.set("HTTP_COOKIE", "quor_theme=dark");
  EXPECT_EQ(quor_theme_cookie().value_or(""), "dark");
  env.set("HTTP_COOKIE", "quor_theme=pink");
  EXPECT_FALSE(quor_theme_cookie());
}
