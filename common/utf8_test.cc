/*
 * Runs the UTF-8 helpers over well-formed text and several kinds of ill-formed bytes, and checks
 * the repair and the validity test against each other.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(Utf8Repaired, ReplacesEachIllFormedPartOnce) {
  struct Case {
    std::string in, out;
  };
  const std::string r = "\xEF\xBF\xBD";
  // The literal with \xFF is split because "b" would be read as a further hex digit. The surrogate
  // gives three marks: A0 cannot follow ED, and A0 and 80 cannot start a sequence, so each byte is
  // a part of its own.
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x8E\xAC", "\xF0\x9F\x8E\xAC"},  // emoji stays
      {"a\xFF"
       "b",
       "a" + r + "b"},         // stray byte
      {"end\xC3", "end" + r},  // cut at the end
      {"\xE6\x9D"
       "x",
       r + "x"},                            // cut inside
      {"\xC0\xAF", r + r},                  // overlong "/"
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"\x80\x80", r + r},                  // continuation alone
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_repaired(c.in), c.out) << c.in;
    EXPECT_TRUE(utf8_valid(utf8_repaired(c.in))) << c.in;
    // Text is valid exactly when the repair leaves it alone.
    EXPECT_EQ(utf8_valid(c.in), c.in == c.out) << c.in;
  }
}

TEST(Utf8Sequence, LengthOfAWellFormedSequenceElseZero) {
  const std::pair<std::string_view, std::size_t> cases[] = {
      {"a", 1},
      {"\xC3\xA9", 2},
      {"\xE2\x82\xAC", 3},
      {"\xF0\x9F\x8E\xAC", 4},
      {"\xE2\x82", 0},          // cut at the end
      {"\xC0\xAF", 0},          // overlong
      {"\xED\xA0\x80", 0},      // surrogate
      {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
      {"\x80", 0},              // continuation alone
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(utf8_sequence(text, 0), want) << text;
  EXPECT_EQ(utf8_sequence("x\xC3\xA9", 1), 2u);
}

TEST(Utf8Cut, NeverEndsInsideACharacter) {
  const std::string e300 = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "\xC3\xA9";
    return s;
  }();
  // Each of the 300 characters takes two bytes, so the 511th byte is the first half of one and is
  // left out.
  EXPECT_EQ(utf8_cut(e300, 511).size(), 510u);
  EXPECT_TRUE(utf8_valid(utf8_cut(e300, 511)));
  // The emoji fills bytes 3 to 6, so a limit of 5 drops it whole and 6 keeps it.
  EXPECT_EQ(utf8_cut("ab\xF0\x9F\x8E\xAC", 5), "ab");
  EXPECT_EQ(utf8_cut("ab\xF0\x9F\x8E\xAC", 6), "ab\xF0\x9F\x8E\xAC");
  EXPECT_EQ(utf8_cut("abc", 10), "abc");
}

}  // namespace
