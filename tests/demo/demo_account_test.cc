// Sign-in, the account, the key-value store (in memory and in its state file) and
// playback sessions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/text_codec.h"
#include "tests/demo/demo_json.h"
#include "tests/demo/demo_process.h"
#include "tests/support/temp_dir.h"

namespace quor::test {
namespace {

// Drives the demo over HTTP and checks sign-in, the key-value store and playback reports by status
// code and JSON body. A test starts its own DemoProcess with the command line and environment it
// needs, so state passes between two demos only through a state file given to both. The user's id
// is read from /_demo/info and built into the store keys, because samples are kept per user and
// profile. In the restart tests the first demo has to be gone before the second one opens the same
// file.
std::string user_id(const DemoProcess& demo) {
  const auto facts = json_ok(demo.get("/_demo/info"));
  return str(*json::get(facts.root(), "account"), "userId");
}

// Returns the raw reply instead of parsed JSON, so callers can check a refusal as well as a
// success. The two texts are pasted into the JSON unescaped and must not hold quotes or
// backslashes.
HttpResult sign_in(const DemoProcess& demo, const std::string& user, const std::string& password) {
  return demo.request("POST", "/api/User/LogIn", "{\"u\":\"" + user + "\",\"p\":\"" + password + "\"}",
                      {{"Content-Type", "application/json"}});
}

// Sends the value as a JSON string, unescaped like the texts in sign_in. A test that needs a
// number or a broken body has to write its own request.
HttpResult kv_set(const DemoProcess& demo, const std::string& key, const std::string& value) {
  return demo.request("POST", "/api/KeyValue/Set", "{\"Key\":\"" + key + "\",\"Value\":\"" + value + "\"}",
                      {{"Content-Type", "application/json"}});
}

TEST(DemoAccount, SignInGivesTheUserIdAndATokenThatNamesIt) {
  DemoProcess demo({"--quiet"});
  const auto reply = json_ok(sign_in(demo, "Demo@Dravel.test", "demo"));
  const std::string id = str(reply.root(), "userId");
  EXPECT_EQ(id, user_id(demo));
  EXPECT_EQ(id.find('_'), std::string::npos);  // store keys are split at "_"
  const std::string token = str(reply.root(), "token");
  // The token has three parts with dots between them, and the middle one is the payload. With no
  // dot at all, first is npos and first + 1 wraps to 0, so the second search also ends at npos and
  // the one assertion below covers both cases.
  const auto first = token.find('.'), second = token.find('.', first + 1);
  ASSERT_NE(second, std::string::npos);
  // A payload that can't be decoded becomes an empty text, so the next check fails with a message
  // instead of reading a missing value.
  const std::string payload =
      base64_decode(std::string_view(token).substr(first + 1, second - first - 1), Base64::url).value_or("");
  // This is a plain text search, so the payload must be written without a space after the colon.
  EXPECT_NE(payload.find("\"nameid\":\"" + id + "\""), std::string::npos) << payload;

  const auto refused = sign_in(demo, "demo@dravel.test", "wrong");
  EXPECT_EQ(refused.status, 401);
  const auto refusal = json::Doc::parse(refused.body);
  // Stops the test here if the body is not JSON, as the next line dereferences the result.
  ASSERT_TRUE(refusal);
  EXPECT_FALSE(str(refusal->root(), "message").empty());
  // A body that can't be read is a 400, kept apart from the 401 for a wrong password.
  EXPECT_EQ(demo.request("POST", "/api/User/LogIn", "not json").status, 400);
}

TEST(DemoAccount, TheAccountComesFromTheEnvironmentAndTheCommandLineWins) {
  DemoProcess from_env({"--quiet"}, {"DRAVEL_DEMO_USER=owner@home.test", "DRAVEL_DEMO_PASSWORD=s3cret"});
  EXPECT_EQ(sign_in(from_env, "owner@home.test", "s3cret").status, 200);
  // The account from the environment replaces the default one; it is not added beside it.
  EXPECT_EQ(sign_in(from_env, "demo@dravel.test", "demo").status, 401);
  // Both sources are set with different accounts, so a 200 for the command line's account shows
  // which one took effect.
  DemoProcess from_args({"--quiet", "--user", "cli@home.test", "--password", "pw"},
                        {"DRAVEL_DEMO_USER=owner@home.test", "DRAVEL_DEMO_PASSWORD=s3cret"});
  EXPECT_EQ(sign_in(from_args, "cli@home.test", "pw").status, 200);
  // Two accounts must not share an id, or their store keys would mix.
  EXPECT_NE(user_id(from_env), user_id(from_args));
}

TEST(DemoAccount, UserInfosAnswerTheAccountAndTell400From404) {
  DemoProcess demo({"--quiet"});
  const auto account = json_ok(demo.get("/api/AAA/GetUserInfos?userId=" + user_id(demo)));
  EXPECT_EQ(str(account.root(), "email"), "demo@dravel.test");
  const auto* memberships = json::get(account.root(), "memberships");
  // Asserted, not expected, because element 0 is read right after.
  ASSERT_TRUE(memberships && memberships->Size() >= 1);
  EXPECT_TRUE(json::get((*memberships)[0], "isActive")->GetBool());
  EXPECT_EQ(json::get((*memberships)[0], "type")->GetInt(), 1);
  const auto* profiles = json::get(account.root(), "profiles");
  ASSERT_TRUE(profiles && profiles->Size() >= 2);
  for (const auto& p : profiles->GetArray()) {
    EXPECT_TRUE(json::get(p, "id")->IsInt());
    EXPECT_FALSE(str(p, "name").empty());
    EXPECT_TRUE(json::get(p, "isEnabled")->IsBool());
    EXPECT_TRUE(json::get(p, "deleted")->IsBool());
  }
  EXPECT_EQ(demo.get("/api/AAA/GetUserInfos?userId=").status, 400);
  // This decodes to "not an id", which is malformed and gives 400. The id below is well formed but
  // belongs to nobody, which gives 404.
  EXPECT_EQ(demo.get("/api/AAA/GetUserInfos?userId=not%20an%20id").status, 400);
  EXPECT_EQ(demo.get("/api/AAA/GetUserInfos?userId=0000-1111").status, 404);
}

TEST(DemoKeyValue, SetStartsWithAndPrefixDelete) {
  DemoProcess demo({"--quiet", "--empty-store"});
  ASSERT_EQ(kv_set(demo, "T_a_1", "one").status, 200);
  ASSERT_EQ(kv_set(demo, "T_a_2", "two").status, 200);
  ASSERT_EQ(kv_set(demo, "T_b_1", "three").status, 200);
  // A number is stored as its text.
  ASSERT_EQ(demo.request("POST", "/api/KeyValue/Set", R"({"Key":"T_n","Value":0.25})").status, 200);

  // The prefix takes in T_a_1 and T_a_2 but not T_b_1. The checks by index also rely on the list
  // coming in key order.
  const auto listed = json_ok(demo.get("/api/KeyValue/StartsWith?k=T_a_"));
  ASSERT_EQ(listed.root().Size(), 2u);
  EXPECT_EQ(str(listed.root()[0], "key"), "T_a_1");
  EXPECT_EQ(str(listed.root()[0], "value"), "one");
  // Taken from element 1, T_a_2, because that is the key overwritten below.
  const std::string first_stamp = str(listed.root()[1], "recordUpdated");
  EXPECT_FALSE(first_stamp.empty());
  EXPECT_EQ(str(json_ok(demo.get("/api/KeyValue/StartsWith?k=T_n")).root()[0], "value"), "0.25");

  // Overwriting replaces the value and moves the stamp forward.
  ASSERT_EQ(kv_set(demo, "T_a_2", "deux").status, 200);
  const auto again = json_ok(demo.get("/api/KeyValue/StartsWith?k=T_a_2"));
  EXPECT_EQ(str(again.root()[0], "value"), "deux");
  // The stamps are compared as text, so their format must sort in time order and be fine enough to
  // tell two quick writes apart.
  EXPECT_GT(str(again.root()[0], "recordUpdated"), first_stamp);

  EXPECT_EQ(demo.request("DELETE", "/api/KeyValue/StartsWith?k=T_a_").status, 200);
  EXPECT_EQ(json_ok(demo.get("/api/KeyValue/StartsWith?k=T_a_")).root().Size(), 0u);
  // T_b_1 and T_n are left, so the delete stayed within its prefix.
  EXPECT_EQ(json_ok(demo.get("/api/KeyValue/StartsWith?k=T_")).root().Size(), 2u);
  // Deleting a prefix that matches nothing is a 404, while listing the same prefix is a 200 with
  // an empty array.
  EXPECT_EQ(demo.request("DELETE", "/api/KeyValue/StartsWith?k=T_a_").status, 404);

  EXPECT_EQ(demo.request("DELETE", "/api/KeyValue/StartsWith?k=").status, 400);  // never the whole store
  EXPECT_EQ(demo.request("POST", "/api/KeyValue/Set", R"({"Value":"x"})").status, 400);
  EXPECT_EQ(demo.request("POST", "/api/KeyValue/Set", "nonsense").status, 400);
}

TEST(DemoKeyValue, TheStateFileKeepsTheStoreAcrossARestart) {
  TempDir dir("demo-state");
  const std::string state = dir / "store.json";
  {
    DemoProcess demo({"--quiet", "--state", state});
    // The long number is stored as text and must come back digit for digit after the restart.
    ASSERT_EQ(kv_set(demo, "SMF_Watchlist_u1_0_tt7100001", "638000000000000000").status, 200);
    ASSERT_EQ(kv_set(demo, "gone_1", "x").status, 200);
    // A deletion has to reach the file too, or the key would return with the second demo.
    ASSERT_EQ(demo.request("DELETE", "/api/KeyValue/StartsWith?k=gone_").status, 200);
    // The file is read only after the demo has ended, and ended with code 0.
    EXPECT_EQ(demo.stop(), 0);
  }
  std::ifstream file(state);
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(json::Doc::parse(saved)) << saved;
  // Saving must leave no other file in the directory, such as a half-written copy.
  for (const auto& f : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(f.path().filename(), "store.json") << "left behind: " << f.path();

  DemoProcess again({"--quiet", "--state", state});
  const auto kept = json_ok(again.get("/api/KeyValue/StartsWith?k=SMF_Watchlist_u1_"));
  ASSERT_EQ(kept.root().Size(), 1u);
  EXPECT_EQ(str(kept.root()[0], "value"), "638000000000000000");
  EXPECT_EQ(json_ok(again.get("/api/KeyValue/StartsWith?k=gone_")).root().Size(), 0u);
}

TEST(DemoKeyValue, AStateFileThatIsNotAStoreStopsTheStart) {
  TempDir dir("demo-state");
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // the demo reads it.
  std::ofstream(dir / "store.json") << "this is not a store";
  // run_demo hands back the exit code and the output, which suits a start that is expected to
  // fail.
  const auto [code, output] = run_demo({"--port", "0", "--state", dir / "store.json"});
  EXPECT_EQ(code, 1);
  EXPECT_NE(output.find("is not a key-value state file"), std::string::npos) << output;
}

TEST(DemoKeyValue, AFreshStoreHoldsSampleProgressAndAWatchlist) {
  DemoProcess demo({"--quiet"});
  const std::string id = user_id(demo);
  const auto positions = json_ok(demo.get("/api/KeyValue/StartsWith?k=SMF_Position_" + id + "_0_"));
  ASSERT_GE(positions.root().Size(), 5u);
  for (const auto& r : positions.root().GetArray()) {
    // The value is the watched share as text. Samples stay clear of both ends, so none counts as
    // barely started or finished.
    const double fraction = std::stod(str(r, "value"));
    EXPECT_GT(fraction, 0.02);
    EXPECT_LT(fraction, 0.98);
    // p7 is the key's part number 7, counted from 0 between underscores, given as a number.
    EXPECT_GT(json::get(r, "p7")->GetInt64(), 0);
  }
  EXPECT_GE(json_ok(demo.get("/api/KeyValue/StartsWith?k=SMF_Watchlist_" + id + "_0")).root().Size(), 5u);

  DemoProcess empty({"--quiet", "--empty-store"});
  EXPECT_EQ(json_ok(empty.get("/api/KeyValue/StartsWith?k=SMF_")).root().Size(), 0u);
}

TEST(DemoKeyValue, AKeptStoreThatWasEmptiedIsNotRefilledWithSamples) {
  TempDir dir("demo-state");
  const std::string state = dir / "store.json";
  {
    DemoProcess demo({"--quiet", "--state", state});
    // Shows that this new state file did get samples, without which the empty result at the end
    // would prove nothing.
    ASSERT_GT(json_ok(demo.get("/api/KeyValue/StartsWith?k=SMF_")).root().Size(), 0u);
    ASSERT_EQ(demo.request("DELETE", "/api/KeyValue/StartsWith?k=SMF_").status, 200);
  }
  // The file now exists and holds an empty store, which must be told apart from having no file
  // yet.
  DemoProcess again({"--quiet", "--state", state});
  EXPECT_EQ(json_ok(again.get("/api/KeyValue/StartsWith?k=SMF_")).root().Size(), 0u);
}

TEST(DemoPlayback, ASessionReportBecomesPositionKeys) {
  DemoProcess demo({"--quiet", "--empty-store"});
  // The parts after the name are user, profile, title, two more numbers, the file size 1500000000
  // and a closing "web".
  const std::string key = "DRAVEL_PlaybackSession_user-1_0_tt7100001_0_0_1500000000_web";
  // Position and duration are in seconds: 900 / 3600 gives the stored 0.25, and 3600 * 1000 gives
  // the 3600000 that ends one key.
  const auto saved = demo.request("POST", "/api/AAA/UpdatePlaybackSession?key=" + key + "&position=900&duration=3600",
                                  "", {{"Content-Type", "text/plain"}});
  ASSERT_EQ(saved.status, 200) << saved.body;
  const auto keys = json_ok(demo.get("/api/KeyValue/StartsWith?k=SMF_Position_user-1_0_tt7100001_0_0_"));
  ASSERT_EQ(keys.root().Size(), 2u);  // duration in milliseconds, and the file size
  // The larger number comes first because keys sort as text, and "1" is before "3".
  EXPECT_EQ(str(keys.root()[0], "key"), "SMF_Position_user-1_0_tt7100001_0_0_1500000000");
  EXPECT_EQ(str(keys.root()[1], "key"), "SMF_Position_user-1_0_tt7100001_0_0_3600000");
  EXPECT_EQ(str(keys.root()[1], "value"), "0.25");
  EXPECT_EQ(json::get(keys.root()[1], "p7")->GetInt64(), 3600000);

  EXPECT_EQ(demo.request("POST", "/api/AAA/UpdatePlaybackSession?key=nonsense&position=1&duration=2", "").status, 400);
  // The key is valid here, so it is the position that is refused.
  EXPECT_EQ(demo.request("POST", "/api/AAA/UpdatePlaybackSession?key=" + key + "&position=x&duration=2", "").status,
            400);
}

}  // namespace
}  // namespace quor::test

namespace quor::test {
namespace {

// Resume works only when the seeded durations are those of the files the player gets.
TEST(DemoKeyValue, SeededProgressMatchesTheFilesInProfilesZeroOneAndTen) {
  DemoProcess demo({"--quiet"});
  const std::string id = user_id(demo);
  for (const int profile : {0, 1, 10}) {
    // The closing underscore matters: without it the prefix for profile 1 would also match the
    // keys of profile 10.
    const std::string prefix = "SMF_Position_" + id + "_" + std::to_string(profile) + "_";
    const auto positions = json_ok(demo.get("/api/KeyValue/StartsWith?k=" + prefix));
    ASSERT_GE(positions.root().Size(), 2u) << profile;
    for (const auto& r : positions.root().GetArray()) {
      // Turns underscores into commas so that split_commas can cut the key. The lambda takes a
      // copy, which it may change. Part 4 is the title and part 7 the duration or size.
      const auto parts = split_commas([](std::string k) {
        for (char& c : k) c = c == '_' ? ',' : c;
        return k;
      }(str(r, "key")));
      // Eight parts come out only while the user id holds no underscore; one more would shift the
      // title and the number.
      ASSERT_EQ(parts.size(), 8u);
      const auto files = json_ok(demo.get("/api/Finder/GetFiles?id=" + parts[4]));
      // Accepts either a bare array or an object with the array under "files".
      const json::Value* list = files.root().IsArray() ? &files.root() : json::get(files.root(), "files");
      ASSERT_TRUE(list && list->Size() > 0);
      const long long n = std::stoll(parts[7]);
      bool matches = false;
      // A key may end in milliseconds or in a file size, so one file that fits either way is
      // enough. A file of 3600 seconds matches a key ending in 3600000.
      for (const auto& f : list->GetArray())
        matches =
            matches || json::get(f, "durationSeconds")->GetInt64() * 1000 == n || json::get(f, "size")->GetInt64() == n;
      EXPECT_TRUE(matches) << str(r, "key");
    }
    const auto watchlist =
        json_ok(demo.get("/api/KeyValue/StartsWith?k=SMF_Watchlist_" + id + "_" + std::to_string(profile) + "_"));
    EXPECT_GE(watchlist.root().Size(), 2u) << profile;
  }
}

}  // namespace
}  // namespace quor::test
