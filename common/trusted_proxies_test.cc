#include "common/trusted_proxies.h"

#include <gtest/gtest.h>

namespace {

TEST(TrustedProxies, AddressesAndRangesOfBothFamilies) {
  const auto proxies = TrustedProxies::parse(" 127.0.0.1, 10.1.0.0/16 fd00::/8,::1\t192.0.2.128/25");
  ASSERT_TRUE(proxies);
  for (const char* trusted :
       {"127.0.0.1", "::ffff:127.0.0.1", "10.1.255.7", "fd12::3", "0:0:0:0:0:0:0:1", "192.0.2.200"}) {
    EXPECT_TRUE(proxies->trusts(trusted)) << trusted;
  }
  for (const char* not_trusted : {"127.0.0.2", "10.2.0.1", "fe80::1", "192.0.2.127", "", "localhost"}) {
    EXPECT_FALSE(proxies->trusts(not_trusted)) << not_trusted;
  }
  EXPECT_TRUE(TrustedProxies::parse("0.0.0.0/0")->trusts("203.0.113.9"));
  EXPECT_FALSE(TrustedProxies::parse("0.0.0.0/0")->trusts("2001:db8::1"));
  EXPECT_TRUE(TrustedProxies::parse("")->empty());
  EXPECT_FALSE(TrustedProxies().trusts("127.0.0.1"));
  for (const char* bad : {"localhost", "10.0.0.0/33", "fd00::/129", "10.0.0.0/", "10.0.0.0/8x", "1.2.3.4/-1"}) {
    EXPECT_FALSE(TrustedProxies::parse(bad)) << bad;
  }
}

TEST(TrustedProxies, TheClientIsTheRightMostUntrustedHop) {
  const auto proxies = *TrustedProxies::parse("127.0.0.1, 10.0.0.0/8");
  struct Case {
    const char* peer;
    const char* forwarded_for;
    const char* forwarded;
    const char* client;
  } cases[] = {
      // Untrusted peers are their own client, whatever they claim.
      {"198.51.100.7", "203.0.113.9", "", "198.51.100.7"},
      {"::ffff:198.51.100.7", "", "for=203.0.113.9", "198.51.100.7"},
      // A trusted peer speaks for the hop it appended; what a client wrote before is ignored.
      {"127.0.0.1", "203.0.113.9, 198.51.100.7", "", "198.51.100.7"},
      {"127.0.0.1", "203.0.113.9, 198.51.100.7, 10.0.0.5", "", "198.51.100.7"},
      {"127.0.0.1", " 2001:db8::1 ", "", "2001:db8::1"},
      {"127.0.0.1", "[2001:db8::1]:4711", "", "2001:db8::1"},
      {"127.0.0.1", "198.51.100.7:4711", "", "198.51.100.7"},
      // Every hop trusted: the left-most.
      {"127.0.0.1", "10.0.0.9, 10.0.0.5", "", "10.0.0.9"},
      // A hop that is no address stops at the trusted hop that passed it on.
      {"127.0.0.1", "198.51.100.7, unknown, 10.0.0.5", "", "10.0.0.5"},
      {"127.0.0.1", "garbage", "", "127.0.0.1"},
      // No header: the proxy itself.
      {"127.0.0.1", "", "", "127.0.0.1"},
      // Forwarded only without X-Forwarded-For.
      {"127.0.0.1", "", "for=203.0.113.9, For=\"[2001:db8::7]:80\";proto=https;by=10.0.0.1", "2001:db8::7"},
      {"127.0.0.1", "", "for=198.51.100.7;proto=https, for=10.0.0.5", "198.51.100.7"},
      {"127.0.0.1", "", "for=_hidden, for=10.0.0.5", "10.0.0.5"},
      {"127.0.0.1", "198.51.100.7", "for=203.0.113.9", "198.51.100.7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(proxies.client(c.peer, c.forwarded_for, c.forwarded), c.client)
        << c.peer << " | " << c.forwarded_for << " | " << c.forwarded;
  }
  // Nobody trusted: headers never count.
  EXPECT_EQ(TrustedProxies().client("127.0.0.1", "203.0.113.9", "for=203.0.113.9"), "127.0.0.1");
}

}  // namespace
