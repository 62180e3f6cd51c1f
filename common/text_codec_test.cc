/*
 * Checks the codecs against fixed texts and by round trips, with the edge cases of each: kept
 * bytes, malformed escapes, short last groups and letters of the wrong alphabet.
 */
#include "common/text_codec.h"

#include <gtest/gtest.h>

namespace {

TEST(PercentEncode, KeepsUnreservedBytesAndTheCallersExtras) {
  EXPECT_EQ(percent_encode("/title?id=tt1&x=a b~"), "%2Ftitle%3Fid%3Dtt1%26x%3Da%20b~");
  EXPECT_EQ(percent_encode("tt1,tt2&update=true", ","), "tt1,tt2%26update%3Dtrue");
  EXPECT_EQ(percent_encode("\xC3\xA9\n"), "%C3%A9%0A");
  EXPECT_EQ(percent_encode(""), "");
  EXPECT_EQ(percent_encode("aZ09-._~"), "aZ09-._~");
  EXPECT_EQ(percent_encode("a b/c&d=e"), "a%20b%2Fc%26d%3De");
}

TEST(PercentDecode, PlusIsSpaceAndNulNeverEntersAValue) {
  const std::pair<const char*, std::string> cases[] = {
      {"a+b%20c", "a b c"}, {"%26%3d", "&="},       {"%00x", "%00x"},
      {"%zz%4", "%zz%4"},   {"%C3%A9", "\xC3\xA9"}, {"100%", "100%"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(percent_decode(in), want) << in;
  // The byte 0xFF never occurs in UTF-8, yet it must survive, since the codec works on bytes.
  EXPECT_EQ(percent_decode(percent_encode("a&b=c d/\xff")), "a&b=c d/\xff");
}

TEST(Base64, EncodesBothAlphabets) {
  EXPECT_EQ(base64_encode("Ma"), "TWE=");
  EXPECT_EQ(base64_encode("Man!"), "TWFuIQ==");
  EXPECT_EQ(base64_encode("Man"), "TWFu");
  // 0xFB 0xFF splits into 62, 63 and 60, so both letters that differ between the alphabets appear.
  EXPECT_EQ(base64url_encode("\xfb\xff"), "-_8");
  EXPECT_EQ(base64url_encode("Ma"), "TWE") << "no padding";
}

TEST(Base64, DecodesOneAlphabetUpToTheFirstPad) {
  EXPECT_EQ(base64_decode(base64url_encode("any carnal pleas"), Base64::url), "any carnal pleas");
  EXPECT_EQ(base64_decode("-_8", Base64::url), "\xfb\xff");
  // Nothing after the first "=" is looked at, so the "!" outside the alphabet does not matter.
  EXPECT_EQ(base64_decode("aGk=garbage!", Base64::url), "hi");
  EXPECT_EQ(base64_decode("a+b/", Base64::url), std::nullopt);
  EXPECT_EQ(base64_decode("+/8="), "\xfb\xff");
  EXPECT_EQ(base64_decode("-_8="), std::nullopt);
  // The explicit length is needed because the literal starts with a NUL, which would otherwise end
  // the string at once.
  EXPECT_EQ(base64_decode(base64_encode(std::string("\0\x01\x02", 3))), std::string("\0\x01\x02", 3));
}

TEST(HexValue, BothCases) {
  EXPECT_EQ(hex_value('0'), 0);
  EXPECT_EQ(hex_value('a'), 10);
  EXPECT_EQ(hex_value('F'), 15);
  EXPECT_EQ(hex_value('g'), -1);
}

}  // namespace
