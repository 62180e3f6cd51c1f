/*
 * Checks which spellings of a peer match a parsed list, which lists are refused, and when a list
 * counts as loopback only.
 */
#include "server/whitelist.h"

#include <gtest/gtest.h>

namespace {

TEST(Whitelist, MatchesCanonicalAddressesOnly) {
  // The spaces and the empty item after the last comma are dropped, which leaves two addresses.
  const auto list = Whitelist::parse(" 127.0.0.1 ,::1,");
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->allows("127.0.0.1"));
  EXPECT_TRUE(list->allows("::ffff:127.0.0.1"));
  EXPECT_TRUE(list->allows("0:0:0:0:0:0:0:1"));
  EXPECT_FALSE(list->allows("127.0.0.2"));
  EXPECT_FALSE(list->allows("127.1"));
  EXPECT_FALSE(list->allows(""));
}

TEST(Whitelist, EmptyAllowsEveryoneAndNamesAreRefused) {
  EXPECT_TRUE(Whitelist().allows("192.0.2.7"));
  EXPECT_FALSE(Whitelist::parse("localhost"));
  EXPECT_FALSE(Whitelist::parse("127.0.0.1/8"));
}

}  // namespace

namespace {

TEST(Whitelist, OnlyLoopbackWhenEveryAddressIsLoopback) {
  EXPECT_TRUE(Whitelist::parse("127.0.0.1")->only_loopback());
  EXPECT_TRUE(Whitelist::parse("127.0.0.1, ::1, 127.0.0.2")->only_loopback());
  EXPECT_FALSE(Whitelist::parse("127.0.0.1, 10.0.0.1")->only_loopback());
  EXPECT_FALSE(Whitelist::parse("::ffff:10.0.0.1")->only_loopback());
  EXPECT_FALSE(Whitelist().only_loopback());  // no list: every peer, every interface
}

}  // namespace
