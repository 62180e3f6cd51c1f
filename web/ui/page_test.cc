/*
 * Checks the page shell by drawing whole documents and querying the HTML with XPath. A test
 * describes the request and the settings through WebEnv, draws with page() and inspects the result
 * with HtmlProbe. The environment is read while a page is drawn, so it must be set before page()
 * is called, and changing it between two calls shows the effect of that change. Signed-out
 * visitors get no navigation, so tests of the tabs either open the site with QUOR_AUTH "none" or
 * send the password.
 */
#include "web/ui/page.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/files.h"
#include "common/version.h"

#include "tests/support/html_probe.h"
#include "tests/support/web_env.h"
#include "web/core/config.h"
#include "web/ui/app_files.h"
#include "web/ui/assets.h"

namespace quor::web {

namespace {

// Keeps the order the shell needs, begin, content, end, and puts one marked paragraph where a
// route would write.
std::string page(std::string_view title, std::string_view active) {
  sbuf sb;
  quor_page_begin(sb, title, active);
  sb_puts(sb, "<p id='content'>x</p>");
  quor_page_end(sb);
  return sb.str();
}

}  // namespace

TEST(PageShell, TitleIsEscapedAndDefaults) {
  WebEnv env;
  EXPECT_EQ(HtmlProbe(page("", "")).text("//title"), "DRAVE+");
  const std::string html = page("Tom & <Jerry>", "");
  EXPECT_NE(html.find("<title>Tom &amp; &lt;Jerry&gt;</title>"), std::string::npos);
  // The route's content must be a direct child of main, so a wrapper added by the shell would fail
  // here.
  EXPECT_EQ(HtmlProbe(html).text("//main[@id='main']/p[@id='content']"), "x");
}

TEST(PageShell, ThemeCookieThemesPagesButNotTheOfflinePage) {
  WebEnv env;
  env.set("HTTP_COOKIE", "quor_theme=light");
  // rfind with position 0 can match only at the very start, so this also proves that nothing
  // stands before the doctype.
  EXPECT_EQ(page("T", "").rfind("<!DOCTYPE html>\n<html lang='en' data-theme='light'><head>\n", 0), 0u);
  // The service worker keeps one offline page for every visitor: it follows the system.
  EXPECT_EQ(quor_app_offline_page().rfind(
                "<!DOCTYPE html>\n<html lang='en'><head>\n<meta charset='utf-8'>\n<meta name='viewport' "
                "content='width=device-width,initial-scale=1,viewport-fit=cover'>\n<meta name='color-scheme' "
                "content='dark light'>\n<title>Offline \xC2\xB7 DRAVE+</title>\n<style>\n",
                0),
            0u);
}

TEST(PageShell, ActiveTabIsMarkedInBothBars) {
  WebEnv env;
  env.set("QUOR_AUTH", "none");  // an open site: the whole shell
  const HtmlProbe p(page("t", "series"));
  // Comparing the whole list proves that no second tab is marked, which a search for "TV Shows"
  // would not.
  EXPECT_EQ(p.texts("//div[@class='quor-tabs']/a[@aria-current='page']"), (std::vector<std::string>{"TV Shows"}));
  EXPECT_EQ(p.texts("//nav[@class='quor-tabbar']/a[@aria-current='page']"), (std::vector<std::string>{"TV Shows"}));
  EXPECT_EQ(p.count("//nav[@class='quor-tabbar']/a/svg"), 5);
  // An id that matches no tab marks nothing, just like an empty one.
  EXPECT_EQ(HtmlProbe(page("t", "nope")).count("//*[@aria-current='page']"), 0);
}

TEST(PageShell, TabsAndFooterLinksGoUnderThePrefix) {
  WebEnv env;
  env.set("QUOR_AUTH", "none");  // an open site: the whole shell
  env.set("HTTP_X_FORWARDED_PREFIX", "/media");
  const HtmlProbe p(page("t", ""));
  // The home path "/" keeps its slash behind the prefix, and query strings pass through unchanged.
  EXPECT_EQ(p.attrs("//div[@class='quor-tabs']/a", "href"),
            (std::vector<std::string>{"/media/", "/media/browse?kind=movies", "/media/browse?kind=series",
                                      "/media/watchlist", "/media/search"}));
  EXPECT_EQ(p.attrs("//nav[@class='quor-tabbar']/a", "href"), p.attrs("//div[@class='quor-tabs']/a", "href"));
  // The specimen answers at its address but is for developers: no page links to it.
  EXPECT_EQ(p.attrs("//footer//a", "href"), (std::vector<std::string>{"/media/settings"}));
  EXPECT_EQ(p.text("//span[@class='quor-foot-brand']/span[not(@class)]"), "DRAVE+") << "one word, no flex gap";
  EXPECT_EQ(p.texts("//footer//span[last()]").back(), "v" QUOR_VERSION);
  EXPECT_EQ(p.attr("//a[@class='quor-brand']", "href"), "/media/");
}

TEST(PageShell, BarePagesAreNotIndexed) {
  // Each of these query forms is enough on its own to make a page bare.
  for (const char* uri : {"/?embed=1", "/?header=0", "/?no_header=1"}) {
    WebEnv env;
    env.request(uri);
    EXPECT_EQ(HtmlProbe(page("t", "")).count("//meta[@name='robots'][@content='noindex']"), 1) << uri;
  }
  WebEnv env;
  // The value "true" does not count: this page is drawn without the robots line.
  env.request("/?embed=true");
  EXPECT_EQ(HtmlProbe(page("t", "")).count("//meta[@name='robots']"), 0);
}

TEST(PageShell, StylesAndScriptsAreCopiedWhole) {
  WebEnv env;
  const std::string html = page("t", "");
  // Looking for the whole asset as one substring fails if a single byte is cut or escaped on its
  // way into the page.
  EXPECT_NE(html.find(std::string_view(quor_css(), quor_css_len())), std::string::npos);
  EXPECT_NE(html.find(std::string_view(quor_js(), quor_js_len())), std::string::npos);
  EXPECT_NE(html.find("html.embedded .quor-nav"), std::string::npos);
  EXPECT_NE(html.find(quor_couch_js()), std::string::npos);
  EXPECT_EQ(HtmlProbe(html).count("//script"), 4);
}

// A page that leads with its main action draws the same navigation bar, after main; the
// next page built in the process is drawn as usual again.
TEST(PageShell, MainFirstPagesDrawTheNavigationAfterMain) {
  WebEnv env;
  env.set("QUOR_AUTH", "none");
  // Drawn first as the reference for both the navigation bar and the final comparison.
  const std::string usual = page("t", "movies");
  sbuf sb;
  quor_page_begin_main_first(sb, "t", "movies");
  sb_puts(sb, "<p id='content'>x</p>");
  quor_page_end(sb);
  const std::string late = sb.str();
  const HtmlProbe p(late);
  EXPECT_EQ(p.attr("//body", "class"), "nav-late");
  EXPECT_EQ(p.count("//main/following-sibling::nav[@class='quor-nav']"), 1);
  EXPECT_EQ(p.count("//main/preceding-sibling::nav"), 0);
  // The skip link stays the first element of the body even though the bar has moved.
  EXPECT_EQ(p.count("//body/*[1][@class='skip-link']"), 1);
  const auto nav_of = [](const std::string& html) {
    const auto at = html.find("<nav class='quor-nav'");
    // Takes the bar from its opening tag up to the closing one. If there is no bar, `at` is npos
    // and substr throws, so two missing bars cannot pass as equal.
    return html.substr(at, html.find("</nav>", at) - at);
  };
  EXPECT_EQ(nav_of(late), nav_of(usual));
  // Whole-page equality catches any state that the main-first page left behind in the process.
  EXPECT_EQ(page("t", "movies"), usual);
}

// Each block has its own WebEnv, and settings add up within a block. The password block goes from
// no password, to a configured one, to a request that carries it.
TEST(UserMenu, ModesAndNames) {
  {
    WebEnv env;
    env.set("QUOR_AUTH", "none");
    EXPECT_EQ(HtmlProbe(page("t", "")).count("//details[@id='quorUserMenu']"), 0);
  }
  {
    WebEnv env;
    env.set("QUOR_AUTH", "password");
    EXPECT_EQ(HtmlProbe(page("t", "")).count("//details[@id='quorUserMenu']"), 0) << "no password configured";
    // No API answers: the chip falls back to the owner's own label.
    env.set("QUOR_PASSWORD", "pw").set("QUOR_USER_ID", "owner<1>").set("QUOR_API_URL", "http://127.0.0.1:9");
    EXPECT_EQ(HtmlProbe(page("t", "")).count("//details[@id='quorUserMenu']"), 0)
        << "signed out: nothing of the account";
    env.set("HTTP_X_QUOR_PASSWORD", "pw");
    const HtmlProbe p(page("t", ""));
    // "Owner" and the raw user id would both give "O"; the next check tells them apart.
    EXPECT_EQ(p.text("//span[@class='user-avatar']"), "O");
    EXPECT_EQ(p.text("//span[@class='user-email']"), "Owner") << "never the raw user id";
    // Words for a viewer, not how the site is run.
    EXPECT_EQ(p.text("//div[@class='ud-email']"), "Signed in with the password");
    EXPECT_EQ(p.attr("//form[@class='user-form']", "method"), "post") << "signing out changes state";
    EXPECT_EQ(p.attr("//form[@class='user-form']", "action"), "/logout");
    EXPECT_EQ(p.text("//form/button[@class='user-item danger']"), "Sign out");
    // contains() also matches "user-item danger", so the sign-out button is in this list, in
    // document order.
    EXPECT_EQ(p.texts("//*[contains(@class,'user-item')]"),
              (std::vector<std::string>{"Settings", "Account", "Profiles", "Sign out"}));
    // The parentheses make the index count over the whole document: Settings is 1, Account 2,
    // Profiles 3.
    EXPECT_EQ(p.attr("(//a[@class='user-item'])[2]", "href"), "/account");
    EXPECT_EQ(p.attr("(//a[@class='user-item'])[3]", "href"), "/account#profiles");
    // A disclosure of links and forms, not a menu widget.
    EXPECT_EQ(p.count("//*[@role='menu' or @role='menuitem' or @aria-haspopup]"), 0);
    EXPECT_EQ(p.attr("//summary[@id='quorUserChip']", "aria-controls"), "quorUserDrop");
  }
  {
    WebEnv env;
    env.set("X_AUTHENTICATED", "1").set("X_USER_EMAIL", "viewer@example.org").set("QUOR_ACCOUNT_URL", "/account");
    const HtmlProbe p(page("t", ""));
    EXPECT_EQ(p.text("//span[@class='user-email']"), "viewer@example.org");
    EXPECT_EQ(p.text("//div[@class='ud-email']"), "Signed in");
    EXPECT_EQ(p.text("//span[@class='user-avatar']"), "V");
    EXPECT_EQ(p.texts("//a[contains(@class,'user-item')]"),
              (std::vector<std::string>{"Settings", "Account", "Profiles"}));
    // With this account address the Account link is left out, while Profiles stays.
    env.set("QUOR_ACCOUNT_URL", "https://x/'onmouseover='a").set("HTTP_X_FORWARDED_PREFIX", "/m");
    env.set("QUOR_LOGOUT_URL", "/bye");
    const HtmlProbe q(page("t", ""));
    EXPECT_EQ(q.texts("//a[contains(@class,'user-item')]"),
              (std::vector<std::string>{"Settings", "Profiles", "Sign out"}));
    // The configured logout address gets the prefix, "/bye" becoming "/m/bye", and is a link here;
    // password mode posts a form instead.
    EXPECT_EQ(q.attr("//a[@class='user-item danger']", "href"), "/m/bye");
  }
}

// The chip names the owner by the identity's display name, else its e-mail, else "Owner".
TEST(UserMenu, ChipShowsTheOwnersNameFromTheIdentity) {
  struct Case {
    const char* identity;
    const char* label;
    const char* letter;
  };
  // Each case has one field less than the one before, so the label steps down from the name to the
  // e-mail to "Owner".
  for (const Case& c : std::vector<Case>{
           {R"({"userId":"5","email":"me@example.org","name":"\u00e9lodie"})", "\u00e9lodie", "\u00e9"},
           {R"({"userId":"5","email":"me@example.org"})", "me@example.org", "M"},
           {R"({"userId":"5"})", "Owner", "O"},
       }) {
    WebEnv env;
    env.set("QUOR_AUTH", "password").set("QUOR_PASSWORD", "pw").set("HTTP_X_QUOR_PASSWORD", "pw");
    // An output stream does not create directories, so this one must exist before the file is
    // opened.
    quor_mkdir_p(quor_web_data_dir());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the page is drawn.
    std::ofstream(quor_web_data_dir() + "/identity.json") << c.identity;
    const HtmlProbe p(page("t", ""));
    EXPECT_EQ(p.text("//span[@class='user-email']"), c.label) << c.identity;
    EXPECT_EQ(p.text("//span[@class='user-avatar']"), c.letter) << c.identity;
  }
}

TEST(UserMenu, AvatarLetterIsAWholeCharacter) {
  EXPECT_EQ(quor_avatar_letter("zoe"), "Z");
  // Only ASCII letters are upper-cased, so the two-byte letter comes back whole and still small.
  EXPECT_EQ(quor_avatar_letter("\u00e9lodie"), "\u00e9");
  EXPECT_EQ(quor_avatar_letter("\U0001F600 smile"), "\U0001F600");
  // The byte E2 announces a three-byte character, but only two bytes are there.
  EXPECT_EQ(quor_avatar_letter("\xE2\x82"), "?") << "cut sequence";
  EXPECT_EQ(quor_avatar_letter("\x80x"), "?") << "continuation byte first";
  EXPECT_EQ(quor_avatar_letter(""), "");
}

// Outside the gate a visitor sees the brand and the page, nothing of the sections or the
// account; inside it the whole shell.
TEST(PageShell, SignedOutVisitorSeesNoNavigation) {
  WebEnv env;
  env.set("QUOR_AUTH", "password").set("QUOR_PASSWORD", "pw");
  const HtmlProbe out(page("t", ""));
  EXPECT_EQ(out.count("//a[@class='quor-brand']"), 1);
  EXPECT_EQ(out.count("//div[@class='quor-tabs']/a"), 0);
  EXPECT_EQ(out.count("//form[@class='quor-search']"), 0);
  EXPECT_EQ(out.count("//nav[@class='quor-tabbar']"), 0);
  EXPECT_EQ(out.count("//footer//a"), 0);
  EXPECT_EQ(out.count("//details[@id='quorUserMenu']"), 0);
  // Only the header is added to the same environment, so being signed in accounts for every
  // difference below.
  env.set("HTTP_X_QUOR_PASSWORD", "pw");
  const HtmlProbe in(page("t", ""));
  EXPECT_EQ(in.count("//div[@class='quor-tabs']/a"), 5);
  EXPECT_EQ(in.count("//nav[@class='quor-tabbar']/a"), 5);
  EXPECT_EQ(in.count("//details[@id='quorUserMenu']"), 1);
}

TEST(PageShell, SkipLinkLeadsToMain) {
  WebEnv env;
  const HtmlProbe p(page("t", ""));
  // The first link directly under body; its target must stay equal to the id of main, checked
  // last.
  EXPECT_EQ(p.attr("(//body/a)[1]", "href"), "#main");
  EXPECT_EQ(p.text("(//body/a)[1]"), "Skip to content");
  EXPECT_EQ(p.count("//main[@id='main']"), 1);
}

}  // namespace quor::web
