// /account, /continue, /progress, /watchlist and the continue shelf of /home through
// dravel-server, with dravel-demo as the catalogue service and the demo account signed in.
#include <gtest/gtest.h>

#include <memory>

#include "tests/demo/demo_json.h"
#include "tests/demo/demo_process.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"

namespace quor::test {
namespace {

// Checks over HTTP what the account, shelf, progress and watchlist routes answer and what they
// keep for each profile. GoogleTest builds a new fixture for each test, so a test starts its own
// demo catalogue and its own server over a new temporary directory, and its writes do not reach
// the next test. Requests go through call(), and get_ok() and ids() turn replies into JSON or a
// list of title ids. Tests that write then read the lists back, often for a second profile too, to
// show what changed and what did not.
constexpr const char* kPassword = "pw";
// call() sends these headers with each request. Tests that need no password, or a further header,
// use http_request directly.
const std::vector<std::pair<std::string, std::string>> kSignedIn = {{"X-Quor-Password", kPassword}};

class AccountRoutes : public ::testing::Test {
 protected:
  // An API route server whose routes act for `user` ("" for nobody).
  std::unique_ptr<RouteServer> api_for(const std::string& user) {
    // Servers made within one test share the same cache and data directories and differ only in
    // the user. The / binds tighter than +, so the path is joined before the setting's name is put
    // in front of it.
    return std::make_unique<RouteServer>(
        QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/api",
        std::vector<std::string>{"QUOR_AUTH=password", std::string("QUOR_PASSWORD=") + kPassword,
                                 "QUOR_USER_ID=" + user, "QUOR_CACHE_DIR=" + dir / "cache",
                                 "QUOR_DATA_DIR=" + dir / "data", "QUOR_DPIMDB_URL=" + demo.url(),
                                 "no_proxy=127.0.0.1"});
  }
  // Without a server the request goes to the fixture's own, which acts for the demo user.
  HttpResult call(const std::string& method, const std::string& target, RouteServer* server = nullptr) {
    return http_request((server ? server : api.get())->port(), method, target, kSignedIn);
  }
  json::Doc get_ok(const std::string& target) { return json_ok(call("GET", target)); }
  // Keeps the order of the reply, which the newest-first checks rely on. A reply without "items"
  // gives an empty list, just like an empty "items".
  std::vector<std::string> ids(const std::string& target) {
    const json::Doc doc = get_ok(target);
    std::vector<std::string> out;
    if (const json::Value* items = json::get(doc.root(), "items"))
      for (const auto& card : items->GetArray()) out.push_back(str(card, "imDbId"));
    return out;
  }
  // Static and given the demo as an argument, because it runs while the fixture's members are
  // still being initialised.
  static std::string demo_user(const DemoProcess& d) {
    const auto facts = json_ok(d.get("/_demo/info"));
    return str(*json::get(facts.root(), "account"), "userId");
  }

  // The order of these four members matters: each is built from those above it, since the user id
  // is read from the running demo and the server needs the directory, the demo's address and the
  // user. Destruction runs the other way, so the server goes before the demo and the directory it
  // uses.
  TempDir dir{"account-routes"};
  DemoProcess demo{{"--quiet"}};
  std::string user = demo_user(demo);
  std::unique_ptr<RouteServer> api = api_for(user);
};

TEST_F(AccountRoutes, AccountNamesTheUserMembershipsAndProfiles) {
  const json::Doc doc = get_ok("/account");
  EXPECT_EQ(str(doc.root(), "user_id"), user);
  EXPECT_EQ(str(doc.root(), "email"), "demo@dravel.test");
  const json::Value& memberships = *json::get(doc.root(), "memberships");
  ASSERT_EQ(memberships.Size(), 1u);  // the Supreme membership has expired
  EXPECT_EQ(str(memberships[0], "description"), "Thanks for being a Premium member");
  std::vector<std::string> names;
  for (const auto& p : json::get(doc.root(), "profiles")->GetArray()) names.push_back(str(p, "name"));
  // Compares the order of the profiles as well as their names.
  EXPECT_EQ(names, (std::vector<std::string>{"Main", "Kids", "Family", "Guest"}));
  EXPECT_EQ(json::get(doc.root(), "membership_seen")->GetInt(), 2);
}

TEST_F(AccountRoutes, AccountRefusals) {
  EXPECT_EQ(http_request(api->port(), "GET", "/account").status, 401);  // no password
  const auto nobody = api_for("");
  const HttpResult none = call("GET", "/account", nobody.get());
  EXPECT_EQ(none.status, 401);
  // A missing password gives 401 too, so the error code in the body is what tells the two refusals
  // apart.
  EXPECT_NE(none.body.find("\"error\":\"no_user\""), std::string::npos) << none.body;
  const auto stranger = api_for("0000aaaa-1111");
  EXPECT_EQ(call("GET", "/account", stranger.get()).status, 404);
  // An id refused for its form gives 400 on reads and writes alike, unlike the stranger above,
  // whose id is accepted but not found.
  const auto odd = api_for("a_b");
  const HttpResult refused = call("GET", "/watchlist", odd.get());
  EXPECT_EQ(refused.status, 400);
  EXPECT_NE(refused.body.find("\"error\":\"bad_user\""), std::string::npos) << refused.body;
  EXPECT_EQ(call("POST", "/progress?id=tt1&position=1&duration=2", odd.get()).status, 400);
}

TEST_F(AccountRoutes, HomeCarriesTheDemoAccountsContinueShelf) {
  const json::Doc home = get_ok("/home?cap=12");
  const json::Value* shelf = json::get(home.root(), "continue");
  // An assertion that stops the test, because the lines below dereference the pointer and walk the
  // array.
  ASSERT_TRUE(shelf && shelf->IsArray());
  ASSERT_GE(shelf->Size(), 5u);
  for (const auto& card : shelf->GetArray()) {
    EXPECT_GT(json::get(card, "duration")->GetInt64(), 0);
    EXPECT_GT(json::get(card, "position")->GetInt64(), 0);
  }
  const json::Doc kids = get_ok("/home?cap=12&profile=1");
  EXPECT_EQ(json::get(kids.root(), "continue")->Size(), 3u);
}

// Profiles 1 and 10 are paired because "1" is the start of "10": a loose match on the profile
// would mix their shelves or remove from both.
TEST_F(AccountRoutes, ContinueListsOneProfileAndForgetsATitle) {
  const auto one = ids("/continue?profile=1");
  const auto ten = ids("/continue?profile=10");
  ASSERT_EQ(one.size(), 3u);
  ASSERT_EQ(ten.size(), 2u);
  for (const auto& id : ten) EXPECT_EQ(std::count(one.begin(), one.end(), id), 0) << id;

  const HttpResult removed = call("DELETE", "/continue?profile=1&id=" + one[0]);
  EXPECT_EQ(removed.status, 200) << removed.body;
  EXPECT_EQ(ids("/continue?profile=1").size(), 2u);
  EXPECT_EQ(ids("/continue?profile=10").size(), 2u);
  // The refused request must leave one[1] on the shelf; the loop below then removes what is left.
  EXPECT_EQ(call("POST", "/continue?profile=1&id=" + one[1]).status, 400);  // action=remove is required

  // A series is on the shelf by episode: removal names it.
  const json::Doc rest = get_ok("/continue?profile=1");
  // The loop walks a copy of the shelf fetched beforehand, so the removals do not disturb it.
  // Every card must carry a whole-number season and episode, as GetInt needs them.
  for (const auto& card : json::get(rest.root(), "items")->GetArray()) {
    const std::string place = "&id=" + str(card, "imDbId") +
                              "&s=" + std::to_string(json::get(card, "season")->GetInt()) +
                              "&e=" + std::to_string(json::get(card, "episode")->GetInt());
    EXPECT_EQ(call("POST", "/continue?profile=1&action=remove" + place).status, 200);
  }
  EXPECT_TRUE(ids("/continue?profile=1").empty());
}

TEST_F(AccountRoutes, ProgressIsSavedAndShowsOnTheShelf) {
  const HttpResult saved = call("POST", "/progress?profile=2&id=tt7100001&position=600&duration=3600&size=1000000000");
  EXPECT_EQ(saved.status, 200) << saved.body;
  const json::Doc shelf = get_ok("/continue?profile=2");
  const json::Value& items = *json::get(shelf.root(), "items");
  // Exactly one item also shows that profile 2 had nothing on its shelf before the save.
  ASSERT_EQ(items.Size(), 1u);
  EXPECT_EQ(str(items[0], "imDbId"), "tt7100001");
  EXPECT_EQ(json::get(items[0], "position")->GetInt64(), 600);
  EXPECT_EQ(json::get(items[0], "duration")->GetInt64(), 3600);
}

TEST_F(AccountRoutes, ProgressRefusesBadNumbers) {
  // Position may not pass the duration: 61 of 60 is refused, while the tag test below saves 100 of
  // 100. 1e999 is too large for a double. Season and episode go together, so either one alone is
  // refused.
  const char* bad[] = {
      "id=tt7100001&position=1&duration=inf",
      "id=tt7100001&position=nan&duration=60",
      "id=tt7100001&position=-1&duration=60",
      "id=tt7100001&position=61&duration=60",
      "id=tt7100001&position=1&duration=604801",
      "id=tt7100001&position=1&duration=0",
      "id=tt7100001&position=1",
      "id=tt7100001&position=1e999&duration=2",
      "id=nope&position=1&duration=2",
      "id=tt7100001&position=1&duration=2&s=-1",
      "id=tt7100001&position=1&duration=2&size=x",
      "id=tt7100001&position=1&duration=2&s=1",
      "id=tt7100001&position=1&duration=2&e=3",
  };
  for (const char* query : bad)
    EXPECT_EQ(call("POST", std::string("/progress?profile=3&") + query).status, 400) << query;
  EXPECT_EQ(call("PUT", "/progress?id=tt7100001&position=1&duration=2").status, 405);
  // None of the refused requests may have left an entry behind.
  EXPECT_TRUE(ids("/continue?profile=3").empty());
}

// A profile that is not a whole number 0-64 is refused with a clear message, never read
// as another profile.
TEST_F(AccountRoutes, EveryRouteRefusesABadProfile) {
  // Kept for comparison after the loop: a lenient number parser would read "1_2" and "1.5" as 1
  // and "x" as 0, and the POST would then change one of these lists.
  const auto zero = ids("/watchlist?profile=0"), one = ids("/watchlist?profile=1");
  for (const char* profile : {"65", "-1", "1_2", "x", "1.5"}) {
    for (const auto& [method, target] :
         std::vector<std::pair<std::string, std::string>>{{"GET", "/account"},
                                                          {"GET", "/continue"},
                                                          {"GET", "/watchlist"},
                                                          {"GET", "/home?cap=12"},
                                                          {"POST", "/watchlist?id=tt7100001"},
                                                          {"POST", "/progress?id=tt7100001&position=1&duration=2"}}) {
      // Joins with "&" when the target already has a query, so "/home?cap=12" becomes
      // "/home?cap=12&profile=65" and "/account" becomes "/account?profile=65".
      const HttpResult r =
          call(method, target + (target.find('?') == std::string::npos ? "?" : "&") + "profile=" + profile);
      EXPECT_EQ(r.status, 400) << method << " " << target << " profile=" << profile;
      EXPECT_NE(r.body.find("profile must be a whole number from 0 to 64"), std::string::npos) << r.body;
    }
  }
  EXPECT_EQ(ids("/watchlist?profile=0"), zero) << "nothing was added to another profile";
  EXPECT_EQ(ids("/watchlist?profile=1"), one);
}

TEST_F(AccountRoutes, WatchlistPerProfileNewestFirst) {
  const auto one = ids("/watchlist?profile=1");
  const auto ten = ids("/watchlist?profile=10");
  EXPECT_EQ(one.size(), 3u);
  EXPECT_EQ(ten.size(), 2u);

  const HttpResult added = call("POST", "/watchlist?profile=1&id=tt7100001");
  EXPECT_EQ(added.status, 200) << added.body;
  EXPECT_NE(added.body.find("\"on\":true"), std::string::npos);
  auto now = ids("/watchlist?profile=1");
  ASSERT_EQ(now.size(), 4u);
  // The new title must come first, ahead of the three already there.
  EXPECT_EQ(now[0], "tt7100001");
  EXPECT_EQ(ids("/watchlist?profile=10").size(), 2u);

  EXPECT_EQ(call("DELETE", "/watchlist?profile=1&id=tt7100001").status, 200);
  // Compares the whole list, so adding and removing a title must leave the others in their old
  // order.
  EXPECT_EQ(ids("/watchlist?profile=1"), one);
  // POST adds unless action=remove is given, in which case it does the same as DELETE; the list
  // goes from three titles to two.
  EXPECT_EQ(call("POST", "/watchlist?profile=1&action=remove&id=" + one[0]).status, 200);
  EXPECT_EQ(ids("/watchlist?profile=1").size(), 2u);
  EXPECT_EQ(call("POST", "/watchlist?profile=1&id=bad").status, 400);
  EXPECT_EQ(call("PUT", "/watchlist?profile=1&id=tt7100001").status, 405);
}

// The id lists pages are drawn from (the watchlist, the watched titles): tagged, briefly
// reusable, 304 while unchanged, a new tag once changed.
TEST_F(AccountRoutes, IdListsCarryATagAndAnswer304WhileUnchanged) {
  // Each case pairs a list with a request that changes it and one that takes the change back.
  // Progress is taken back through /continue, so that removal must also accept a title saved at
  // its very end.
  const struct {
    const char* list;
    std::pair<const char*, const char*> change, undo;  // method, path
  } cases[] = {
      {"/watchlist?profile=1&fields=ids",
       {"POST", "/watchlist?profile=1&id=tt7100001"},
       {"DELETE", "/watchlist?profile=1&id=tt7100001"}},
      {"/progress?profile=1",
       {"POST", "/progress?profile=1&id=tt7100001&position=100&duration=100"},
       {"POST", "/continue?action=remove&profile=1&id=tt7100001"}},
  };
  for (const auto& c : cases) {
    const HttpResult first = call("GET", c.list);
    ASSERT_EQ(first.status, 200) << c.list;
    const std::string tag = first.header("ETag");
    ASSERT_FALSE(tag.empty()) << c.list;
    EXPECT_EQ(first.header("Cache-Control"), "private, max-age=5") << c.list;
    // Repeats the request with the first reply's tag. It stays the same after the change, so the
    // second use must get a full 200 with a different tag instead of a 304.
    const auto again = [&] {
      return http_request(api->port(), "GET", c.list, {{"X-Quor-Password", kPassword}, {"If-None-Match", tag}});
    };
    const HttpResult unchanged = again();
    EXPECT_EQ(unchanged.status, 304) << c.list;
    EXPECT_EQ(unchanged.body, "") << c.list;
    ASSERT_EQ(call(c.change.first, c.change.second).status, 200) << c.change.second;
    const HttpResult changed = again();
    EXPECT_EQ(changed.status, 200) << c.list;
    EXPECT_NE(changed.header("ETag"), tag) << c.list;
    EXPECT_EQ(call(c.undo.first, c.undo.second).status, 200) << c.undo.second;
  }
}

// The shorter id is the beginning of the longer one, so a removal that matched text instead of
// whole ids would drop or damage tt12345678.
TEST_F(AccountRoutes, RemovingAShortIdKeepsLongerIdsOnTheList) {
  ASSERT_EQ(call("POST", "/watchlist?profile=4&id=tt1234567").status, 200);
  ASSERT_EQ(call("POST", "/watchlist?profile=4&id=tt12345678").status, 200);
  ASSERT_EQ(call("DELETE", "/watchlist?profile=4&id=tt1234567").status, 200);
  EXPECT_EQ(ids("/watchlist?profile=4"), (std::vector<std::string>{"tt12345678"}));
}

}  // namespace
}  // namespace quor::test
