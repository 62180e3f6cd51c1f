// The web front's account features as a browser meets them, without the browser: the web
// routes behind dravel-server, the API routes behind another, dravel-demo as the service.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "tests/demo/demo_json.h"
#include "tests/demo/demo_process.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"

namespace quor::test {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Gives each test a demo service and two servers of its own. Members are built in the order they
// are declared and each needs some above it: `user` is read from the running demo, `api` takes the
// demo's URL, and `web` takes the port of `api`. Moving one up would use a member that is not
// built yet. Destruction runs the other way, so the directory goes last.
class AccountPages : public ::testing::Test {
 protected:
  // Asks the running demo which account it holds, so the servers are set up with a user the
  // service knows. Static, as it runs while the fixture is still being built.
  static std::string demo_user(const DemoProcess& d) {
    const auto facts = json_ok(d.get("/_demo/info"));
    return str(*json::get(facts.root(), "account"), "userId");
  }
  // Both servers get this list, so they share the password, the user and the two directories. In
  // the directory lines `/` binds tighter than `+`: the path is joined first and then appended to
  // the name.
  std::vector<std::string> settings(const std::string& user) const {
    return {"QUOR_AUTH=password",
            "QUOR_PASSWORD=pw",
            "QUOR_USER_ID=" + user,
            "QUOR_CACHE_DIR=" + dir / "cache",
            "QUOR_DATA_DIR=" + dir / "data",
            "no_proxy=127.0.0.1",
            "SERVER_QUERY_STRING=raw"};
  }
  // Takes the list by value and returns the longer copy, so a member initializer can add the one
  // setting that differs between the two servers.
  std::vector<std::string> with(std::vector<std::string> base, const std::string& extra) const {
    base.push_back(extra);
    return base;
  }
  std::string site() const { return "127.0.0.1:" + std::to_string(web.port()); }
  // What a signed-in browser on the site itself sends: the password, and an Origin that agrees
  // with Host. The order matters, because a test below replaces entry 1, the Origin, by its index.
  // An empty `cookie` sends no Cookie header at all.
  Headers browser(const std::string& cookie = "") const {
    Headers h = {{"X-Quor-Password", "pw"}, {"Origin", "http://" + site()}, {"Host", site()}};
    if (!cookie.empty()) h.emplace_back("Cookie", cookie);
    return h;
  }
  static Headers with_accept(Headers h) {
    h.emplace_back("Accept", "application/json");
    return h;
  }
  // `form` goes out as it stands, so callers must percent-encode values themselves.
  HttpResult post(const std::string& path, const std::string& form, Headers headers) {
    headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    return http_request(web.port(), "POST", path, headers, form);
  }
  HttpResult page(const std::string& path, const std::string& cookie = "") {
    return http_request(web.port(), "GET", path, browser(cookie));
  }
  // Counts the remove buttons on the account page, taking one per entry. A page that failed to
  // load has none and also gives 0, so a count means most when compared with a number known to be
  // above 0.
  std::size_t watchlist_size(const std::string& cookie) {
    const std::string html = page("/account", cookie).body;
    std::size_t n = 0;
    for (auto at = html.find("name='action' value='remove'"); at != std::string::npos;
         at = html.find("name='action' value='remove'", at + 1))
      ++n;
    return n;
  }

  TempDir dir{"account-pages"};
  DemoProcess demo{{"--quiet"}};
  std::string user = demo_user(demo);
  RouteServer api{QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/api",
                  with(settings(user), "QUOR_DPIMDB_URL=" + demo.url())};
  // The web is told only where the API is, not where the demo is, so the service's data reaches a
  // page through both servers.
  RouteServer web{QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/web",
                  with(settings(user), "QUOR_API_URL=http://127.0.0.1:" + std::to_string(api.port()))};
};

// Adds a title as a form does and removes it as a script does, reading the length of the list
// after each step.
TEST_F(AccountPages, WatchlistFormAddsAndComesBack) {
  const std::size_t before = watchlist_size("");
  // `back` is encoded so that its own `?` and `=` stay inside the one field:
  // %2Ftitle%3Fid%3Dtt7100001 decodes to /title?id=tt7100001, the Location expected below.
  const HttpResult added = post("/watchlist", "id=tt7100001&action=add&back=%2Ftitle%3Fid%3Dtt7100001", browser());
  EXPECT_EQ(added.status, 302) << added.body;
  EXPECT_EQ(added.header("Location"), "/title?id=tt7100001");
  EXPECT_EQ(watchlist_size(""), before + 1);

  // With Accept: application/json the same route answers 200 and the new state in place of a
  // redirect.
  const HttpResult script = post("/watchlist", "id=tt7100001&action=remove", with_accept(browser()));
  EXPECT_EQ(script.status, 200);
  EXPECT_NE(script.body.find("\"on\":false"), std::string::npos) << script.body;
  EXPECT_EQ(watchlist_size(""), before);

  // Only a same-site path is a way back.
  EXPECT_EQ(post("/watchlist", "id=tt7100001&back=https%3A%2F%2Fevil.example", browser()).header("Location"), "/");
  // This one decodes to a text starting with two slashes, which a browser takes as another host. A
  // test for one leading slash would let it through.
  EXPECT_EQ(post("/watchlist", "id=tt7100001&back=%2F%2Fevil.example", browser()).header("Location"), "/");
}

TEST_F(AccountPages, StateChangesFromElsewhereAreRefused) {
  // A 403 alone does not prove that nothing changed, so the list is counted before and after.
  const std::size_t before = watchlist_size("");
  Headers foreign = browser();
  // Entry 1 is the Origin set by browser(). The password stays in place, so the 403 is due to the
  // origin and not to a missing sign-in.
  foreign[1].second = "http://evil.example";
  EXPECT_EQ(post("/watchlist", "id=tt7100002", foreign).status, 403);
  EXPECT_EQ(post("/profile", "profile=1", foreign).status, 403);
  EXPECT_EQ(post("/settings", "card=tv&theme=dark", foreign).status, 403);
  EXPECT_EQ(post("/continue", "id=tt7100002", foreign).status, 403);
  Headers bare = {{"X-Quor-Password", "pw"}, {"Host", site()}};
  EXPECT_EQ(post("/watchlist", "id=tt7100002", bare).status, 403);  // neither Origin nor Referer
  // A GET only shows My List; other methods are refused.
  EXPECT_EQ(page("/watchlist?id=tt7100002&action=add").status, 200);
  EXPECT_EQ(http_request(web.port(), "DELETE", "/watchlist?id=tt7100002", browser()).status, 405);
  // Covers the GET above as well: it carried action=add and was answered with 200, yet must have
  // added nothing.
  EXPECT_EQ(watchlist_size(""), before);
}

TEST_F(AccountPages, TheProfileCookieChoosesTheListsEveryPageShows) {
  const HttpResult chosen = post("/profile", "profile=10&back=%2Faccount", browser());
  EXPECT_EQ(chosen.status, 302);
  EXPECT_EQ(chosen.header("Location"), "/account");
  // The whole header is compared, attributes and their order included. Max-Age is 365 days: 365 *
  // 86400 = 31536000.
  EXPECT_EQ(chosen.header("Set-Cookie"), "quor_profile=10; Path=/; Max-Age=31536000; HttpOnly; SameSite=Lax");
  EXPECT_EQ(post("/profile", "profile=65", browser()).status, 400);

  // These are the sizes of the lists the demo starts with. They differ from each other, so a page
  // that ignored the cookie would fail here; a change to the demo's data has to be followed in
  // these numbers.
  EXPECT_EQ(watchlist_size("quor_profile=0"), 8u);
  EXPECT_EQ(watchlist_size("quor_profile=1"), 3u);
  EXPECT_EQ(watchlist_size("quor_profile=10"), 2u);
  const std::string ten = page("/account", "quor_profile=10").body;
  EXPECT_NE(ten.find("aria-current='true'"), std::string::npos);
  EXPECT_NE(page("/?format=json", "quor_profile=10").body.find("\"profile\":10"), std::string::npos);

  // The service shows the Kids profile other titles (family ones): another first shelf.
  const auto first_shelf = [&](const std::string& cookie) {
    // Writes the items of the first shelf back to text, so two profiles are compared by content.
    // If both writes failed, both texts would be empty and the comparison below would fail.
    const auto model = json_ok(page("/?format=json", cookie));
    return json::write(model.root()["shelves"][0]["items"]).value_or("");
  };
  EXPECT_NE(first_shelf("quor_profile=1"), first_shelf("quor_profile=0"));
}

TEST_F(AccountPages, ContinueFormRemovesAnEntry) {
  const HttpResult before = page("/account", "quor_profile=10");
  ASSERT_EQ(before.status, 200) << before.body;
  const std::string& html = before.body;
  // The fields are searched from this form onwards, since forms earlier on the page may have
  // fields with the same names.
  const auto at = html.find("action='/continue'");
  ASSERT_NE(at, std::string::npos) << html;
  // The form's own fields, as a browser would send them.
  const auto value = [&](const std::string& name) {
    // Finds where the value starts: 15 is the 6 characters of "name='" plus the 9 of "' value='".
    // For `id` that makes 2 + 15 = 17 characters to skip. The field has to be present after `at`.
    const auto from = html.find("name='" + name + "' value='", at) + name.size() + 15;
    return html.substr(from, html.find('\'', from) - from);
  };
  const std::string id = value("id");
  // %23 is an encoded `#`, so the way back keeps its fragment: /account#continue.
  const HttpResult removed =
      post("/continue", "id=" + id + "&s=" + value("s") + "&e=" + value("e") + "&back=%2Faccount%23continue",
           browser("quor_profile=10"));
  EXPECT_EQ(removed.status, 302) << removed.body;
  EXPECT_EQ(removed.header("Location"), "/account#continue");
  const HttpResult after = page("/account", "quor_profile=10");
  // Needed for the next check, as an error page would not contain the id either.
  EXPECT_EQ(after.status, 200);
  EXPECT_EQ(after.body.find("name='id' value='" + id + "'"), std::string::npos) << id;
}

// The home page's model and watchlist are kept by the web for a few seconds; a change made
// through the web shows on the next page at once.
TEST_F(AccountPages, HomePageShowsAChangeMadeHereAtOnce) {
  // Returns the text after the first `before`, up to the next quote or `&`, and an empty string
  // when `before` is not there. From "/watch?id=tt1&s=2'" with `before` ending in "id=" it takes
  // "tt1".
  const auto between = [](const std::string& html, const std::string& before, std::size_t from = 0) {
    const auto at = html.find(before, from);
    if (at == std::string::npos) return std::string();
    const auto start = at + before.size();
    return html.substr(start, html.find_first_of("'&", start) - start);
  };
  // Loaded before any change so that the web has had a page to keep; the later loads then show
  // whether a kept one is served after a change.
  const HttpResult first = page("/");
  ASSERT_EQ(first.status, 200) << first.body.substr(0, 300);
  // The class ends right after `wl-toggle`, without `on`, so this finds a title that is not on the
  // list yet. Adding it must turn the class into `wl-toggle on`, which is looked for below.
  const std::string hero_id =
      between(first.body,
              "class='quor-form wl-toggle' method='post' action='/watchlist'><input type='hidden' name='id' value='");
  ASSERT_FALSE(hero_id.empty());
  const std::string resumed = between(first.body, "<a class='quor-card landscape' href='/watch?id=");
  ASSERT_FALSE(resumed.empty());

  ASSERT_EQ(post("/watchlist", "id=" + hero_id + "&action=add&back=%2F", browser()).status, 302);
  const HttpResult added = page("/");
  EXPECT_NE(
      added.body.find(
          "class='quor-form wl-toggle on' method='post' action='/watchlist'><input type='hidden' name='id' value='" +
          hero_id + "'"),
      std::string::npos);
  // With an unchanged tag, a browser that asks again with If-None-Match could be told its old copy
  // is still good.
  EXPECT_NE(added.header("ETag"), first.header("ETag"));

  // Counts the watched marks on a page. The totals of two loads are compared, so it does not
  // matter which card carries a mark.
  const auto ticks = [](const std::string& html) {
    std::size_t n = 0;
    for (auto at = html.find("class='pc-watched'"); at != std::string::npos;
         at = html.find("class='pc-watched'", at + 1))
      ++n;
    return n;
  };
  // Taken from `added`, the same page whose marks serve as the starting count below.
  const std::string card = between(added.body, "<a class='quor-card poster' href='/title?id=");
  ASSERT_FALSE(card.empty());
  ASSERT_EQ(post("/watched", "id=" + card + "&s=0&e=0&duration=100&action=watched&back=%2F", browser()).status, 302);
  const HttpResult watched = page("/");
  // Asks for more marks and not for exactly one more, so the check also holds when the title has
  // several cards on the page.
  EXPECT_GT(ticks(watched.body), ticks(added.body)) << "the watched tick shows at once";
  ASSERT_EQ(post("/watched", "id=" + card + "&s=0&e=0&action=unwatched&back=%2F", browser()).status, 302);
  EXPECT_EQ(ticks(page("/").body), ticks(added.body));

  ASSERT_EQ(post("/continue", "id=" + resumed + "&back=%2F", browser()).status, 302);
  const HttpResult removed = page("/");
  // The closing `&` ends the id, so a longer id that begins with the same characters is not taken
  // for this one.
  EXPECT_EQ(removed.body.find("<a class='quor-card landscape' href='/watch?id=" + resumed + "&"), std::string::npos)
      << resumed;
  ASSERT_EQ(post("/watchlist", "id=" + hero_id + "&action=remove&back=%2F", browser()).status, 302);
}

// The cards of a My List page or shelf, in order: the ids its title links name.
std::vector<std::string> card_ids(const std::string& html, std::size_t from = 0, std::size_t to = std::string::npos) {
  std::vector<std::string> ids;
  const std::string mark = "<a class='quor-card poster' href='/title?id=";
  // A card counts when its link starts before `to`. With the default, npos, the scan runs to the
  // end of the page.
  for (auto at = html.find(mark, from); at != std::string::npos && at < to; at = html.find(mark, at + 1)) {
    const auto start = at + mark.size();
    ids.push_back(html.substr(start, html.find('\'', start) - start));
  }
  return ids;
}

// The cards of the home page's "My List" shelf; none when the page has no such shelf.
std::vector<std::string> my_list_shelf(const std::string& html) {
  const auto at = html.find("<h2 class='shelf-title'>My List</h2>");
  if (at == std::string::npos) return {};
  // Stops at the end of this shelf's section; without that limit the cards of later shelves would
  // be counted too.
  return card_ids(html, at, html.find("</section>", at));
}

TEST_F(AccountPages, MyListOnHomeAndItsOwnPageFollowChangesAtOnce) {
  const HttpResult home = page("/");
  ASSERT_EQ(home.status, 200);
  const auto shelf = my_list_shelf(home.body);
  ASSERT_EQ(shelf.size(), 8u) << "the seeded watchlist of profile 0";
  // find() gives npos, the largest value, for a missing heading, so this also fails when Continue
  // Watching is absent. The size check above already proved that My List is there.
  EXPECT_LT(home.body.find("<h2 class='shelf-title'>Continue Watching</h2>"),
            home.body.find("<h2 class='shelf-title'>My List</h2>"));
  // The + 1 steps past the start of the Continue Watching heading, which the search would
  // otherwise find again. The next heading after it has to be My List's.
  EXPECT_EQ(
      home.body.find("<h2 class='shelf-title'>My List</h2>"),
      home.body.find("<h2 class='shelf-title'>", home.body.find("<h2 class='shelf-title'>Continue Watching</h2>") + 1))
      << "right after Continue Watching";
  EXPECT_NE(home.body.find("<a class='quor-tab' href='/watchlist'>My List</a>"), std::string::npos);

  const HttpResult list = page("/watchlist");
  ASSERT_EQ(list.status, 200) << list.body.substr(0, 300);
  EXPECT_NE(list.body.find("<a class='quor-tab' href='/watchlist' aria-current='page'>My List</a>"), std::string::npos);
  EXPECT_EQ(card_ids(list.body), shelf) << "newest first, as on home";
  const auto by_title = card_ids(page("/watchlist?sort=title").body);
  // As sets the two must hold the same titles whatever their order; the next check then wants the
  // order itself to differ, which relies on the demo's list not being sorted by title already.
  EXPECT_EQ(std::set(by_title.begin(), by_title.end()), std::set(shelf.begin(), shelf.end()));
  EXPECT_NE(by_title, shelf) << "another order";

  // Added: first on both. Removed from the sorted page: back to it, and gone from both.
  ASSERT_EQ(post("/watchlist", "id=tt7100003&action=add&back=%2Ftitle%3Fid%3Dtt7100003", browser()).status, 302);
  EXPECT_EQ(my_list_shelf(page("/").body).front(), "tt7100003");
  EXPECT_EQ(card_ids(page("/watchlist").body).front(), "tt7100003");
  // The encoded `back` carries a query of its own, and it must survive the round trip to the
  // Location below.
  const HttpResult removed =
      post("/watchlist", "id=tt7100003&action=remove&back=%2Fwatchlist%3Fsort%3Dtitle", browser());
  EXPECT_EQ(removed.status, 302);
  EXPECT_EQ(removed.header("Location"), "/watchlist?sort=title");
  // Compared with the first reading, order included: adding and removing a title must leave the
  // others where they were.
  EXPECT_EQ(my_list_shelf(page("/").body), shelf);
  EXPECT_EQ(card_ids(page("/watchlist?sort=title").body), by_title);

  // A profile with nothing on its list: no shelf on home, a page that says so.
  EXPECT_TRUE(my_list_shelf(page("/", "quor_profile=7").body).empty());
  const std::string empty = page("/watchlist", "quor_profile=7").body;
  EXPECT_TRUE(card_ids(empty).empty());
  // A failed page would have no cards either; this text shows that the empty list was really
  // drawn.
  EXPECT_NE(empty.find("Nothing on My List yet."), std::string::npos);
}

TEST_F(AccountPages, SettingsAreKeptInCookies) {
  const HttpResult saved = post("/settings", "card=classic&theme=light", browser());
  EXPECT_EQ(saved.status, 302);
  EXPECT_EQ(saved.header("Location"), "/settings?saved=1");
  // The answer has several Set-Cookie headers, so they are gathered from the full list, in the
  // order sent.
  std::vector<std::string> cookies;
  for (const auto& [name, value] : saved.headers)
    if (name == "Set-Cookie") cookies.push_back(value);
  // The form sent no `watched`, and its cookie comes with Max-Age=0, which makes a browser drop
  // it. The other two are kept for 365 days.
  EXPECT_EQ(cookies, (std::vector<std::string>{"quor_card=classic; Path=/; Max-Age=31536000; HttpOnly; SameSite=Lax",
                                               "quor_theme=light; Path=/; Max-Age=31536000; HttpOnly; SameSite=Lax",
                                               "quor_watched=show; Path=/; Max-Age=0; HttpOnly; SameSite=Lax"}));
  // One bad value is enough for a refusal, although the theme beside it is valid.
  EXPECT_EQ(post("/settings", "card=round&theme=light", browser()).status, 400);
  // page() remembers nothing from earlier answers, so the cookies a browser would have kept are
  // written out here.
  const std::string html = page("/settings?saved=1", "quor_card=classic; quor_theme=light").body;
  EXPECT_NE(html.find("<html lang='en' data-theme='light'>"), std::string::npos);
  EXPECT_NE(html.find("value='classic' checked"), std::string::npos);
}

// The theme toggle of every page posts the theme alone: it keeps the same cookie as the
// settings form and goes back to the page it was on (JSON for the page script). It changes
// only how this browser draws pages, so it needs no sign-in, but it is a same-site POST.
TEST_F(AccountPages, TheThemeToggleKeepsTheSettingsCookie) {
  const Headers signed_out = {{"Origin", "http://" + site()}, {"Host", site()}};
  // Each of these two lacks one thing: `signed_out` has the right origin but no password,
  // `elsewhere` has the password but a foreign origin. The cases below thus test the two rules
  // apart.
  const Headers elsewhere = {{"X-Quor-Password", "pw"}, {"Origin", "https://evil.example"}, {"Host", site()}};
  // An empty `location` or `cookie` expects header() to give an empty string, as for an answer
  // that redirects nowhere or sets nothing.
  struct Case {
    const char* form;
    Headers headers;
    int status;
    const char* location;
    const char* cookie;
  } cases[] = {
      {"theme=light&back=%2Ftitle%3Fid%3Dtt7100001", browser(), 302, "/title?id=tt7100001",
       "quor_theme=light; Path=/; Max-Age=31536000; HttpOnly; SameSite=Lax"},
      {"theme=dark", browser(), 302, "/", "quor_theme=dark; Path=/; Max-Age=31536000; HttpOnly; SameSite=Lax"},
      {"theme=dark&back=https%3A%2F%2Fevil.example", browser(), 302, "/",
       "quor_theme=dark; Path=/; Max-Age=31536000; HttpOnly; SameSite=Lax"},
      {"theme=light&back=%2Flogin", signed_out, 302, "/login",
       "quor_theme=light; Path=/; Max-Age=31536000; HttpOnly; SameSite=Lax"},
      {"theme=dark", with_accept(browser()), 200, "",
       "quor_theme=dark; Path=/; Max-Age=31536000; HttpOnly; SameSite=Lax"},
      {"theme=system", browser(), 400, "", ""},
      {"theme=pink", browser(), 400, "", ""},
      {"theme=light", elsewhere, 403, "", ""},
  };
  for (const Case& c : cases) {
    const HttpResult r = post("/settings", c.form, c.headers);
    EXPECT_EQ(r.status, c.status) << c.form << "\n" << r.body;
    EXPECT_EQ(r.header("Location"), c.location) << c.form;
    EXPECT_EQ(r.header("Set-Cookie"), c.cookie) << c.form;
  }
  // The whole settings form still asks for a sign-in.
  EXPECT_EQ(post("/settings", "card=classic&theme=light&watched=show", signed_out).status, 302);
  // rfind() with position 0 matches only at the start, so Location must begin with /login and
  // anything after that is left open.
  EXPECT_EQ(
      post("/settings", "card=classic&theme=light&watched=show", signed_out).header("Location").rfind("/login", 0), 0u);

  // Every page is drawn in the kept theme, and its toggle posts the other one from here.
  const std::string light = page("/", "quor_theme=light").body;
  EXPECT_NE(light.find("<html lang='en' data-theme='light'>"), std::string::npos);
  // The hidden `back` names the page being shown, here the home page, which is how the toggle
  // returns to it.
  EXPECT_NE(light.find("<form class='theme-toggle' id='themeToggle' method='post' action='/settings'><input "
                       "type='hidden' name='back' value='/'>"),
            std::string::npos);
}

// The user chip shows the profile the visitor browses as, by the name the account page
// gives it, and follows a switch at once (home pages are kept, but per profile and per chip).
TEST_F(AccountPages, TheUserChipShowsTheActiveProfile) {
  // The fallback differs from the one in account_name, so two pages that both lack a name do not
  // compare as equal.
  const auto chip_name = [](const std::string& html) {
    const std::string open = "<span class='user-email'>";
    const auto at = html.find(open);
    if (at == std::string::npos) return std::string("(no chip)");
    return html.substr(at + open.size(), html.find('<', at + open.size()) - at - open.size());
  };
  // Starts at the button marked as current and takes the first name after it, passing over the
  // profiles listed before.
  const auto account_name = [](const std::string& html) {
    const auto at = html.find("class='acct-profile' type='submit' aria-current='true'");
    if (at == std::string::npos) return std::string("(no current profile)");
    const std::string open = "<span class='acct-pname'>";
    const auto from = html.find(open, at) + open.size();
    return html.substr(from, html.find('<', from) - from);
  };
  // The first entry sends no Cookie header. Profile 0 comes after 10, so a kept home page that was
  // shared between profiles would show up as a wrong name.
  for (const char* cookie : {"", "quor_profile=1", "quor_profile=10", "quor_profile=0"}) {
    const std::string account = page("/account", cookie).body;
    EXPECT_EQ(chip_name(account), account_name(account)) << cookie;
    EXPECT_EQ(chip_name(page("/", cookie).body), account_name(account)) << cookie;
  }
  // The loop only compares pages with each other; these lines fix the names themselves.
  EXPECT_EQ(chip_name(page("/", "quor_profile=1").body), "Kids");
  EXPECT_EQ(chip_name(page("/", "quor_profile=10").body), "Family");
  // Each profile's letter has a colour of its own.
  const auto avatar = [](const std::string& html) {
    const auto at = html.find("<span class='user-avatar'");
    return at == std::string::npos ? std::string() : html.substr(at, html.find("</span>", at) - at);
  };
  EXPECT_NE(avatar(page("/", "quor_profile=1").body), avatar(page("/", "quor_profile=10").body));
  // The cut ends before the closing tag, so ">F" is the end of the opening tag followed by the
  // first letter of Family.
  EXPECT_NE(avatar(page("/", "quor_profile=10").body).find(">F"), std::string::npos);

  // The switch: the profile form's answer sets the cookie; the next page shows the new name.
  const HttpResult chosen = post("/profile", "profile=10&back=%2F", browser());
  EXPECT_EQ(chosen.header("Location"), "/");
  EXPECT_EQ(chip_name(page("/", "quor_profile=10").body), "Family");
}

TEST_F(AccountPages, WithoutAnIdentityTheAccountPageSaysHowToSignIn) {
  // The fixture's servers have a user, so a second pair is started with an empty QUOR_USER_ID. It
  // talks to the same demo and uses the same cache and data directories as the first pair.
  RouteServer api_nobody{QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/api",
                         with(settings(""), "QUOR_DPIMDB_URL=" + demo.url())};
  RouteServer web_nobody{QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/web",
                         with(settings(""), "QUOR_API_URL=http://127.0.0.1:" + std::to_string(api_nobody.port()))};
  const HttpResult r = http_request(web_nobody.port(), "GET", "/account", {{"X-Quor-Password", "pw"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("Not signed in to DRAVE+"), std::string::npos);
  EXPECT_NE(r.body.find("dravel-quor login"), std::string::npos);

  // post() and site() are tied to the fixture's `web`, so the request is put together by hand with
  // the port of this server. The other port in Origin would not match the Host.
  const std::string host = "127.0.0.1:" + std::to_string(web_nobody.port());
  const HttpResult toggle = http_request(web_nobody.port(), "POST", "/watchlist",
                                         {{"X-Quor-Password", "pw"},
                                          {"Origin", "http://" + host},
                                          {"Host", host},
                                          {"Content-Type", "application/x-www-form-urlencoded"}},
                                         "id=tt7100001&action=add");
  EXPECT_EQ(toggle.status, 403);
  // A foreign origin is answered with 403 too, so the hint in the body is what shows that the
  // missing identity was the reason.
  EXPECT_NE(toggle.body.find("dravel-quor login"), std::string::npos);
}

}  // namespace
}  // namespace quor::test
