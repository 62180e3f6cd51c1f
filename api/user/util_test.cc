/*
 * Checks the user helpers at their edges with fixed inputs: which of two names decides, what a
 * wrong type yields, which profile texts are refused, how store ticks are built, and which ids may
 * enter a key. The tests share no state, and apart from one reading of the clock their results
 * depend on literals alone.
 */
#include "api/user/util.h"

#include <gtest/gtest.h>

#include "common/json.h"
#include "tests/support/parse_json.h"

using namespace quor::api;
namespace json = quor::json;

namespace {

using quor::test::parse_json;

}  // namespace

TEST(UserReaders, FirstNameDecidesEvenWithTheWrongType) {
  // "email" and "arr" hold the wrong type while their capitalised twins hold the right one, so a
  // reader that moved on to the second name would be caught. "name" is null to show the opposite
  // case.
  const json::Doc doc = parse_json(R"({"email":5,"Email":"a@b","Name":"N","name":null,"n":"42abc","r":1.5,"s":"",
                                  "arr":{},"Arr":[1],"t":true,"f":"true","u":18446744073709551615})");
  const json::Value* o = &doc.root();
  EXPECT_EQ(u_jstr(o, "email", "Email"), "");  // a number under the first name
  EXPECT_EQ(u_jstr(o, "name", "Name"), "N");   // null counts as absent
  EXPECT_EQ(u_jstr(o, "", "Name"), "N");
  EXPECT_EQ(u_jstr(nullptr, "name", "Name"), "");
  // An empty second name is not looked up, so the fallback 7 can come from the first name alone.
  EXPECT_EQ(u_jint(o, "n", "", 7), 42);
  EXPECT_EQ(u_jint(o, "r", "", 7), 0);  // a real number gives 0
  EXPECT_EQ(u_jint(o, "s", "", 7), 7);  // an empty string falls back
  EXPECT_EQ(u_jint(o, "t", "", 7), 7);
  EXPECT_EQ(u_jint(o, "missing", "", 7), 7);
  EXPECT_DOUBLE_EQ(u_jnum(o, "r", "", -1), 1.5);
  EXPECT_DOUBLE_EQ(u_jnum(o, "n", "", -1), 42);
  EXPECT_DOUBLE_EQ(u_jnum(o, "t", "", -1), -1);
  EXPECT_EQ(u_jarr(o, "arr", "Arr"), nullptr);  // present, not an array: no fallback
  EXPECT_NE(u_jarr(o, "x", "Arr"), nullptr);
  EXPECT_TRUE(u_jbool(o, "t", ""));
  // The string "true" is not the JSON literal and reads as false.
  EXPECT_FALSE(u_jbool(o, "f", ""));
}

// A profile that is given must be a whole number 0-64: anything else is refused, never
// read as another profile.
TEST(UserProfile, QueryInRangeElseRefusedWithoutOneConfiguredElseZero) {
  struct Case {
    std::string_view query;
    int configured;
    // No value stands for a refusal, which differs from falling back to the configured number.
    std::optional<int> want;
  } cases[] = {
      {"64", 0, 64},
      {"0", 5, 0},
      {"07", 5, 7},
      {"65", 5, std::nullopt},
      {"-1", 5, std::nullopt},
      {"1_2", 5, std::nullopt},
      {"abc", 5, std::nullopt},
      {"12x", 5, std::nullopt},
      {"+1", 5, std::nullopt},
      {"", 9, 9},
      {"", 70, 0},
      {"", -1, 0},
      {"99999999999999999999", 3, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(u_profile_from(c.query, c.configured), c.want) << c.query << " " << c.configured;
}

TEST(UserStoreTime, TicksSinceYearOneWithTheUtcMark) {
  EXPECT_EQ(u_binary_time(0), 621355968000000000LL | 0x4000000000000000LL);
  // Both values carry bit 62, so it cancels out and the difference is exactly one second of ticks.
  EXPECT_EQ(u_binary_time(1) - u_binary_time(0), 10000000);
  EXPECT_GT(u_binary_now(), u_binary_time(1700000000));
}

TEST(UserKeys, UserIdsWithTheSeparatorAreRefused) {
  EXPECT_TRUE(u_user_key_ok("0a1b-22"));
  EXPECT_FALSE(u_user_key_ok(""));
  EXPECT_FALSE(u_user_key_ok("a_b"));
  EXPECT_TRUE(u_imdb_ok("tt0111161"));
  // The underscore makes this title id invalid as well.
  EXPECT_FALSE(u_imdb_ok("tt01_1"));
}
