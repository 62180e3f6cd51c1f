/*
 * Checks how an account reply is parsed into ua_account and how ua_load_for fetches, keeps and
 * reports one. The AccountParse tests hand bodies straight to the parser and look at the limits,
 * order and filters it applies. The AccountLoad tests run on the UserTest fixture, where `up`
 * plays the service: each sets an answer for the path, loads, then looks at the result, the cache
 * file or the requests sent. Cached files carry over between loads, so tests that loop over cases
 * with one user id empty the cache directory first.
 */
#include "api/user/account.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "api/core/cache.h"
#include "api/user/util.h"

#include "api/user/user_test.h"

using namespace quor::api;
using quor::test::Setting;
using quor::test::UserTest;

namespace {

// A failed parse is reported through EXPECT, so the account still comes back and the caller's own
// checks run too.
ua_account parsed(std::string_view body) {
  ua_account account;
  const UaLoad load = ua_parse(body, account);
  EXPECT_TRUE(load.ok()) << load.message;
  return account;
}

// The comma goes before each entry but the first; n = 0 gives an empty text, which still makes a
// valid array between brackets.
std::string active_memberships(int n) {
  std::string list;
  for (int i = 0; i < n; ++i) list += std::string(i ? "," : "") + R"({"isActive":true,"type":1,"name":"M"})";
  return list;
}

}  // namespace

TEST(AccountParse, MembershipsOnlyFromAnArrayActiveOnesUpToSixteen) {
  // Both spellings are present: the lower-case one is an object, and the array under the other
  // spelling is not used in its place.
  const ua_account odd = parsed(R"({"memberships":{},"Memberships":[{"isActive":true}]})");
  EXPECT_TRUE(odd.memberships.empty());
  EXPECT_EQ(odd.membership_seen, 0u);

  // 20 active ones, a bare number and an inactive object: the number is not counted, so 21 are
  // seen, and 16 of the active ones are kept.
  const ua_account many = parsed("{\"Memberships\":[" + active_memberships(20) + ",1,{\"isActive\":false}]}");
  EXPECT_EQ(many.memberships.size(), 16u);
  EXPECT_EQ(many.membership_seen, 21u);

  // A type written as the real number 1.0 reads as 0, while the text "999" reads as 999; the
  // second entry also uses the capitalised member names.
  const ua_account types = parsed(R"({"memberships":[{"isActive":true,"type":1.0,"name":"Real"},
      {"IsActive":true,"Type":"999","Name":"Text","Expiration":"2030-01-01T00:00:00Z"}]})");
  ASSERT_EQ(types.memberships.size(), 2u);
  EXPECT_EQ(types.memberships[0].type, 0);
  EXPECT_EQ(types.memberships[1].type, 999);
  EXPECT_EQ(types.memberships[1].expiration, "2030-01-01T00:00:00Z");
  EXPECT_EQ(ua_membership_desc(999), "Thanks for being a Supreme member");
  EXPECT_EQ(ua_membership_desc(1), "Thanks for being a Premium member");
  EXPECT_EQ(ua_membership_desc(2), "");
}

TEST(AccountParse, ProfilesEnabledFirstThenByIdWithoutDeletedOnes) {
  // Five of the six elements are objects and count as seen, the deleted one included; "x" does not
  // count. Without id 9, four remain.
  const ua_account a = parsed(R"({"email":"me@x","profiles":[
      {"isEnabled":false,"id":3},{"isEnabled":true,"id":7,"poster":"http://plain/p.png"},
      {"isEnabled":true,"id":2,"poster":"https://img/p.png","name":"Two"},{"isEnabled":false,"id":1},
      {"id":9,"deleted":true},"x"]})");
  EXPECT_EQ(a.email, "me@x");
  EXPECT_EQ(a.profile_seen, 5u);
  ASSERT_EQ(a.profiles.size(), 4u);
  // Pairs of enabled and id: the enabled 2 and 7 come before the disabled 1 and 3, each group by
  // rising id.
  const int order[][2] = {{1, 2}, {1, 7}, {0, 1}, {0, 3}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(a.profiles[i].enabled, order[i][0]);
    EXPECT_EQ(a.profiles[i].id, order[i][1]);
  }
  EXPECT_EQ(a.profiles[0].poster, "https://img/p.png");
  EXPECT_EQ(a.profiles[1].poster, "");  // not https
  EXPECT_EQ(ua_profile_count_enabled(&a), 2);
  EXPECT_EQ(ua_profile_count_enabled(nullptr), 0);
}

TEST(AccountParse, LongTextsAreCutOnACharacterBoundary) {
  std::string name;
  for (int i = 0; i < 60; ++i) name += "\xC3\xA9";  // 120 bytes of two-byte letters
  const ua_account a = parsed(R"({"profiles":[{"id":1,"name":")" + name + R"("}]})");
  ASSERT_EQ(a.profiles.size(), 1u);
  EXPECT_EQ(a.profiles[0].name.size(), 94u);  // 95 would split a letter
  // Half a letter at the end would be invalid UTF-8, so the shortened name is also put through the
  // JSON writer.
  quor::json::Doc doc;
  auto& root = doc.set_object();
  ua_to_json(doc, root, a);
  EXPECT_TRUE(quor::json::write(root));
}

TEST(AccountParse, BodiesThatAreNoAccount) {
  ua_account a;
  EXPECT_EQ(ua_parse("not json", a).message, "dpimdb reply is not JSON");
  EXPECT_EQ(ua_parse("[]", a).message, "dpimdb reply is not an account");
  EXPECT_EQ(ua_parse("[]", a).code, -2);
}

class AccountLoad : public UserTest {};

TEST_F(AccountLoad, FetchesOnceThenServesTheCacheFile) {
  // The body has no userId; the id asked for must fill user_id.
  up.on("/api/AAA/GetUserInfos", {.body = R"({"email":"owner@example.com"})"});
  ua_account a;
  const UaLoad first = ua_load_for("u-1", a);
  ASSERT_TRUE(first.ok()) << first.message;
  EXPECT_FALSE(first.from_cache);
  EXPECT_EQ(a.user_id, "u-1");
  // The same account is filled again, and the request count of 1 below shows that the second load
  // did not reach the service.
  const UaLoad second = ua_load_for("u-1", a);
  EXPECT_TRUE(second.from_cache);
  EXPECT_EQ(a.email, "owner@example.com");
  EXPECT_EQ(up.count("/api/AAA/GetUserInfos"), 1u);
}

// A reply that is not an account is never kept: the next load asks again and gets it.
TEST_F(AccountLoad, AReplyThatIsNoAccountIsNotKept) {
  // The last argument limits this answer to one request; the next request gets the good body.
  up.on("/api/AAA/GetUserInfos", {.body = "[1]"}, 1);
  up.on("/api/AAA/GetUserInfos", {.body = R"({"email":"owner@example.com"})"});
  ua_account a;
  EXPECT_FALSE(ua_load_for("u-4", a).ok());
  const UaLoad second = ua_load_for("u-4", a);
  ASSERT_TRUE(second.ok()) << second.message;
  EXPECT_FALSE(second.from_cache);
  EXPECT_EQ(a.email, "owner@example.com");
}

// A 200 that names nobody ({}, {"memberships":5}) is no account: it is not kept and is the
// service's failure, never a guest without profiles; a file an older build kept is not read.
TEST_F(AccountLoad, AReplyThatNamesNoUserIsNotAnAccount) {
  for (const char* body :
       {"{}", R"({"memberships":5})", R"({"userId":"u-5","profiles":{"id":0}})", R"({"userId":""})"}) {
    // Each round ends with a good account loaded for u-5, which the next round would otherwise
    // find in the cache.
    quor::test::empty_test_cache_dir();
    up.on("/api/AAA/GetUserInfos", {.body = body});
    ua_account a;
    const UaLoad load = ua_load_for("u-5", a);
    EXPECT_FALSE(load.ok()) << body;
    EXPECT_EQ(load.message, "dpimdb answered http 502 for this account") << body;
    EXPECT_TRUE(a.profiles.empty());
    EXPECT_FALSE(std::filesystem::exists(u_cache_path("user", "u-5"))) << body;
    // Plants the refused body as the cache file by hand; the load after it must pass over the file
    // and ask the service.
    ASSERT_EQ(quor_write_file_atomic(u_cache_path("user", "u-5"), body), 0);
    up.on("/api/AAA/GetUserInfos", {.body = R"({"userId":"u-5","profiles":[{"id":0,"name":"Main"}]})"});
    const UaLoad again = ua_load_for("u-5", a);
    ASSERT_TRUE(again.ok()) << body;
    EXPECT_FALSE(again.from_cache) << body;
    EXPECT_EQ(a.profiles.size(), 1u);
  }
}

TEST_F(AccountLoad, TheUserIdIsEncodedInTheQuery) {
  // Left as it is, the "&" would end the userId value and make admin=1 a parameter of its own. The
  // reply repeats the id so that it counts as an account.
  up.on("/api/AAA/GetUserInfos", {.body = R"({"userId":"a b&admin=1"})"});
  ua_account a;
  ASSERT_TRUE(ua_load_for("a b&admin=1", a).ok());
  const auto sent = up.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].query, "userId=a%20b%26admin%3D1");
}

TEST_F(AccountLoad, FailuresGiveTheirCodeAndMessageAndAreNotCached) {
  // A 400 or 404 gives -3; a 500 gives -2, and so does a 200 whose body is no account, which is
  // reported as http 502.
  struct Case {
    int status;
    std::string body;
    int code;
    std::string message;
  } cases[] = {
      {404, "{}", -3, "dpimdb answered http 404 for this account"},
      {400, "{}", -3, "dpimdb answered http 400 for this account"},
      {500, "{}", -2, "dpimdb answered http 500 for this account"},
      {200, "<html>", -2, "dpimdb answered http 502 for this account"},
      {200, "[1]", -2, "dpimdb answered http 502 for this account"},
  };
  for (const Case& c : cases) {
    quor::test::empty_test_cache_dir();
    up.on("/api/AAA/GetUserInfos", {.status = c.status, .body = c.body});
    ua_account a;
    const UaLoad load = ua_load_for("u-2", a);
    EXPECT_EQ(load.code, c.code) << c.status;
    EXPECT_EQ(load.message, c.message);
    // The id asked for is set on failure too, so the caller still knows whose account is missing.
    EXPECT_EQ(a.user_id, "u-2");
    EXPECT_TRUE(a.profiles.empty());
  }
  ua_account a;
  EXPECT_EQ(ua_load_for("", a).message, "this identity carries no userId");
  // Nothing is expected to listen on this port, so no HTTP status arrives and the message shows 0.
  // u-3 has not been loaded here, so no kept file answers instead.
  Setting nowhere{"QUOR_DPIMDB_URL", "http://127.0.0.1:1"};
  EXPECT_EQ(ua_load_for("u-3", a).message, "dpimdb unreachable (http 0)");
}
