/*
 * Checks the buffer's allocation, growth and reset, then the exact output of the formatter and
 * both escapers. Capacities are compared as numbers, so a change of the starting size or the
 * growth factor fails here.
 */
#include "common/sbuf.h"

#include <gtest/gtest.h>

TEST(Sbuf, EmptyAppendsAllocateNothing) {
  sbuf sb;
  sb_puts(sb, "");
  sb_puts(sb, static_cast<const char*>(nullptr));
  sb_putn(sb, "x", 0);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
  EXPECT_EQ(sb_printf(sb, ""), 0);
#pragma GCC diagnostic pop
  EXPECT_EQ(sb.data(), nullptr);
  EXPECT_EQ(sb.cap, 0u);
  sb_reset(sb);
  EXPECT_EQ(sb.data(), nullptr);
}

TEST(Sbuf, CapacityDoublesFrom256) {
  sbuf one;
  sb_puts(one, "x");
  EXPECT_EQ(one.cap, 256u);

  sbuf big;
  sb_puts(big, std::string(300, 'a'));
  EXPECT_EQ(big.cap, 512u);

  // 255 bytes and the NUL fill 256 exactly; one byte more needs 257 and forces the doubling.
  sbuf edge;
  sb_puts(edge, std::string(255, 'a'));
  EXPECT_EQ(edge.cap, 256u);
  sb_puts(edge, "b");
  EXPECT_EQ(edge.cap, 512u);
  EXPECT_EQ(edge.len, 256u);
  EXPECT_EQ(edge.data()[edge.len], '\0');
}

TEST(Sbuf, PutnKeepsEmbeddedNul) {
  sbuf sb;
  sb_putn(sb, "a\0b", 3);
  EXPECT_EQ(sb.len, 3u);
  EXPECT_EQ(sb.view(), std::string_view("a\0b", 3));
}

TEST(Sbuf, PrintfAppendsAndReturnsLength) {
  sbuf sb;
  sb_puts(sb, "n=");
  // The 16 counts this call alone: 13 digits, the slash and two letters of "abc", without the "n="
  // already there.
  EXPECT_EQ(sb_printf(sb, "%lld/%.*s", 1234567890123LL, 2, "abc"), 16);
  EXPECT_EQ(sb.str(), "n=1234567890123/ab");
}

TEST(Sbuf, ResetKeepsCapacityAndFreeReleases) {
  sbuf sb;
  // 600 bytes need 601 with the NUL, so the capacity goes 256, 512, 1024.
  sb_puts(sb, std::string(600, 'q'));
  sb_reset(sb);
  EXPECT_EQ(sb.len, 0u);
  EXPECT_EQ(sb.cap, 1024u);
  EXPECT_STREQ(sb.data(), "");
  sb_free(sb);
  EXPECT_EQ(sb.data(), nullptr);
  EXPECT_EQ(sb.cap, 0u);
  sb_puts(sb, "again");
  EXPECT_EQ(sb.str(), "again");
}

// Text that is already escaped is escaped again: "&amp;" gains a second "amp;".
TEST(Sbuf, HtmlEscaping) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<a href=\"x\">'&'</a>", "&lt;a href=&quot;x&quot;&gt;&#x27;&amp;&#x27;&lt;/a&gt;"},
      {"&amp;", "&amp;amp;"},
      {"\"\"<<", "&quot;&quot;&lt;&lt;"},
      {"plain caf\xC3\xA9", "plain caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    sbuf sb;
    sb_html(sb, c.in);
    EXPECT_EQ(sb.str(), c.out) << c.in;
  }
}

// 0x1f is the highest control byte escaped; 0x7f and UTF-8 bytes pass unchanged.
TEST(Sbuf, JsonEscaping) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\"b\\c", "a\\\"b\\\\c"}, {"\n\r\t", "\\n\\r\\t"}, {"\x01", "\\u0001"},
      {"\x1f", "\\u001f"},        {"\x7f", "\x7f"},        {"a/b \xC3\xA9", "a/b \xC3\xA9"},
  };
  for (const auto& c : cases) {
    sbuf sb;
    sb_json(sb, c.in);
    EXPECT_EQ(sb.str(), c.out) << c.in;
  }
}
