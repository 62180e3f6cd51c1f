/*
 * Tests the watchlist in two layers. Key building, record filtering and sorting are checked on
 * plain values; adding, loading and removing go through the fixture's store and upstream server,
 * whose contents and request count are then inspected. Failure cases replace the listing reply
 * with a chosen status or body.
 */
#include "api/user/watchlist.h"

#include <gtest/gtest.h>

#include "api/user/user_test.h"
#include "api/user/util.h"

using namespace quor::api;
using quor::test::UserTest;
namespace json = quor::json;

namespace {

// Spells the key out by hand for user u-1 instead of calling uw_watchlist_key, so a change of the
// key format makes these tests fail.
std::string wkey(int profile, std::string_view imdb) {
  return "SMF_Watchlist_u-1_" + std::to_string(profile) + "_" + std::string(imdb);
}

std::vector<std::string> ids(const uw_watchlist& t) {
  std::vector<std::string> out;
  for (const auto& item : t.items) out.push_back(item.imdb);
  return out;
}

}  // namespace

TEST(WatchlistKey, TheListingPrefixEndsWithTheSeparator) {
  EXPECT_EQ(uw_watchlist_key("u-1", 1, "tt5").value_or(""), "SMF_Watchlist_u-1_1_tt5");
  EXPECT_EQ(uw_watchlist_key("u-1", 1, "").value_or(""), "SMF_Watchlist_u-1_1_");
  // The underscore separates the parts of a key, so a user id that contains one is refused.
  EXPECT_FALSE(uw_watchlist_key("a_b", 1, "tt5"));
  EXPECT_FALSE(uw_watchlist_key("", 1, "tt5"));
}

TEST(WatchlistRead, ExactKeysOfThisProfileThatEndInATitleId) {
  // Two of the six records survive. Profile 10 must not match profile 1, "x_tt3" and "nope" are
  // not title ids, and 7 is not an object. The tt4 record has capitalised field names and a
  // numeric value, which is read as text.
  const auto doc = json::Doc::parse(R"([
      {"key":"SMF_Watchlist_u-1_1_tt1","value":"5","recordUpdated":"a"},
      {"key":"SMF_Watchlist_u-1_10_tt2","value":"5"},
      {"key":"SMF_Watchlist_u-1_1_x_tt3","value":"5"},
      {"key":"SMF_Watchlist_u-1_1_nope","value":"5"},
      {"Key":"SMF_Watchlist_u-1_1_tt4","Value":637000000000000000},
      7])");
  ASSERT_TRUE(doc);
  uw_watchlist t;
  uw_watchlist_read(doc->root(), "u-1", 1, t);
  EXPECT_EQ(ids(t), (std::vector<std::string>{"tt1", "tt4"}));
  EXPECT_EQ(t.items[0].updated, "a");
  EXPECT_EQ(t.items[1].value, "637000000000000000");
}

TEST(WatchlistSort, NewestAddedFirst) {
  uw_watchlist t;
  // "1000" is newest because it is longer, though plain text order would put it last. The two
  // "950" items are settled by "z" over "b".
  t.items = {{"tt1", "900", "c"}, {"tt2", "1000", "a"}, {"tt3", "950", "b"}, {"tt4", "950", "z"}};
  uw_watchlist_sort(t);
  EXPECT_EQ(ids(t), (std::vector<std::string>{"tt2", "tt4", "tt3", "tt1"}));
}

class Watchlist : public UserTest {};

TEST_F(Watchlist, AddListRemovePerProfile) {
  EXPECT_TRUE(uw_watchlist_add("u-1", 1, "tt5"));
  EXPECT_TRUE(uw_watchlist_add("u-1", 10, "tt6"));
  const std::string added = store.value(wkey(1, "tt5"));
  // The stored ticks must lie after a fixed moment in the past, given in Unix seconds; the exact
  // time cannot be known here.
  EXPECT_GT(std::stoll(added), u_binary_time(1700000000));

  uw_watchlist one, ten;
  ASSERT_TRUE(uw_watchlist_load("u-1", 1, one));
  ASSERT_TRUE(uw_watchlist_load("u-1", 10, ten));
  EXPECT_EQ(ids(one), (std::vector<std::string>{"tt5"}));
  EXPECT_EQ(ids(ten), (std::vector<std::string>{"tt6"}));

  EXPECT_TRUE(uw_watchlist_remove("u-1", 1, "tt5"));
  EXPECT_TRUE(uw_watchlist_remove("u-1", 1, "tt5"));  // 404: not on the list counts as removed
  ASSERT_TRUE(uw_watchlist_load("u-1", 1, one));
  EXPECT_TRUE(one.items.empty());
  EXPECT_TRUE(store.has(wkey(10, "tt6")));
}

// The shorter id is a prefix of the other two, so removing by prefix instead of by exact key would
// take all three.
TEST_F(Watchlist, RemovingASevenDigitIdKeepsLongerIds) {
  store.put(wkey(1, "tt1234567"), "100");
  store.put(wkey(1, "tt12345678"), "200");
  store.put(wkey(1, "tt123456789"), "300");
  EXPECT_TRUE(uw_watchlist_remove("u-1", 1, "tt1234567"));
  EXPECT_FALSE(store.has(wkey(1, "tt1234567")));
  EXPECT_EQ(store.value(wkey(1, "tt12345678")), "200");
  EXPECT_EQ(store.value(wkey(1, "tt123456789")), "300");
}

TEST_F(Watchlist, NothingIsSentForBadInput) {
  EXPECT_FALSE(uw_watchlist_add("", 1, "tt5"));
  EXPECT_FALSE(uw_watchlist_add("u-1", 1, "tt5x"));
  EXPECT_FALSE(uw_watchlist_add("a_b", 1, "tt5"));
  EXPECT_FALSE(uw_watchlist_remove("u-1", 1, ""));
  uw_watchlist t;
  EXPECT_FALSE(uw_watchlist_load("", 1, t));
  // A false result alone could also come from the store; the empty request log shows that the
  // input was refused before sending.
  EXPECT_EQ(up.requests().size(), 0u);
}

TEST_F(Watchlist, ListingAnswers) {
  uw_watchlist t;
  up.on("/api/KeyValue/StartsWith", {.status = 404}, 1);
  EXPECT_TRUE(uw_watchlist_load("u-1", 1, t));
  up.on("/api/KeyValue/StartsWith", {.status = 500}, 2);  // a 5xx is asked once more
  EXPECT_FALSE(uw_watchlist_load("u-1", 1, t));
  // A successful reply that is an object rather than a list counts as a failure, unlike the 404
  // above, which is an empty list.
  up.on("/api/KeyValue/StartsWith", {.body = "{}"}, 1);
  EXPECT_FALSE(uw_watchlist_load("u-1", 1, t));
  std::string many = "[";
  // Of 2100 valid records the first 2048 are kept in the order they were sent, so the last is
  // tt2048.
  for (int i = 1; i <= 2100; ++i)
    many += std::string(i > 1 ? "," : "") + R"({"key":")" + wkey(1, "tt" + std::to_string(i)) + R"(","value":"1"})";
  up.on("/api/KeyValue/StartsWith", {.body = many + "]"}, 1);
  ASSERT_TRUE(uw_watchlist_load("u-1", 1, t));
  ASSERT_EQ(t.items.size(), 2048u);
  EXPECT_EQ(t.items.front().imdb, "tt1");
  EXPECT_EQ(t.items.back().imdb, "tt2048");
}

TEST_F(Watchlist, CardsCarryTheAddingTime) {
  uw_watchlist t;
  t.items = {{"tt7", "123", ""}};
  // Declared before the cards, so it is destroyed after them; they use its memory.
  json::Doc doc;
  const json::Value cards = uw_watchlist_cards(doc, t);
  ASSERT_EQ(cards.Size(), 1u);
  EXPECT_EQ(json::get_str(cards[0], "title").value_or(""), "Title tt7");
  EXPECT_EQ(json::get_str(cards[0], "added").value_or(""), "123");
}
