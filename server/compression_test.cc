/*
 * Checks how a coding is chosen, which answers qualify for compression, how the settings are
 * parsed and what the encoders produce. The choices are compared with tables of headers and answer
 * facts. The encoders are tested by round trip: zlib and the Brotli decoder must turn their output
 * back into the input. Each test builds its own settings, so none depends on another.
 */
#include "server/compression.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

// Decodes one whole gzip stream in a single call. The output buffer is fixed at 1 MiB, so a larger
// original would not reach Z_STREAM_END and the check would fail. The checks are EXPECT rather
// than ASSERT because ASSERT needs a function that returns void.
std::string gunzip(const std::string& data) {
  z_stream stream{};
  // 15 is the largest window, and adding 16 makes zlib accept a gzip wrapper only, so a zlib or
  // raw deflate stream fails here.
  EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
  std::string out(1 << 20, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

std::string unbrotli(const std::string& data) {
  std::string out(1 << 20, '\0');
  std::size_t size = out.size();
  EXPECT_EQ(BrotliDecoderDecompress(data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())),
            BROTLI_DECODER_RESULT_SUCCESS);
  out.resize(size);
  return out;
}

TEST(ChooseCoding, FollowsTheClientsWeights) {
  const CompressionSettings defaults;
  CompressionSettings gzip_first;
  gzip_first.preferred = ContentCoding::Gzip;
  struct Case {
    const char* header;
    ContentCoding expected;
  } cases[] = {
      {"", ContentCoding::Identity},
      {"gzip, deflate, br, zstd", ContentCoding::Brotli},  // Chromium's header
      {"gzip, deflate", ContentCoding::Gzip},
      {"br;q=0, gzip", ContentCoding::Gzip},
      {"br;q=0.5, gzip;q=0.8", ContentCoding::Gzip},
      {"br; q=0.9 , GZIP ; Q=0.1", ContentCoding::Brotli},
      {"gzip;q=0, br;q=0", ContentCoding::Identity},
      {"*", ContentCoding::Brotli},
      {"*;q=0, gzip", ContentCoding::Gzip},
      {"br;q=0.001", ContentCoding::Brotli},
      {"br;q=2, gzip", ContentCoding::Gzip},  // a malformed weight drops its element
      {"identity", ContentCoding::Identity},
      {"x-gzip", ContentCoding::Gzip},
      {"deflate, compress", ContentCoding::Identity},
      {"gzipper, brotli", ContentCoding::Identity},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_coding(c.header, defaults), c.expected) << c.header;
  EXPECT_EQ(choose_coding("gzip, br", gzip_first), ContentCoding::Gzip);
  EXPECT_EQ(choose_coding("br", gzip_first), ContentCoding::Brotli);
}

TEST(ChooseCoding, SettingsLimitTheOffer) {
  // One settings object goes through all the steps, so their order matters: the "gzip" set first
  // is the preference that "on" must still find after "off".
  CompressionSettings s;
  ASSERT_EQ(apply_compression_mode(s, "gzip"), "");
  EXPECT_EQ(choose_coding("gzip, br", s), ContentCoding::Gzip);
  EXPECT_EQ(choose_coding("br", s), ContentCoding::Identity);
  ASSERT_EQ(apply_compression_mode(s, "off"), "");
  EXPECT_EQ(choose_coding("gzip, br", s), ContentCoding::Identity);
  ASSERT_EQ(apply_compression_mode(s, "on"), "");
  EXPECT_EQ(choose_coding("gzip, br", s), ContentCoding::Gzip);  // the preference stays
  EXPECT_NE(apply_compression_mode(s, "zstd"), "");
  EXPECT_NE(apply_compression_level(s, "0"), "");
  EXPECT_NE(apply_compression_level(s, "10"), "");
  EXPECT_NE(apply_compression_level(s, "5x"), "");
  ASSERT_EQ(apply_compression_level(s, "6"), "");
  EXPECT_EQ(s.gzip_level, 6);
  // One level value is expected in both fields, not only in that of the preferred coding.
  EXPECT_EQ(s.brotli_quality, 6);
}

TEST(AnswerIsCompressible, TextAboveTheThresholdOnly) {
  const CompressionSettings s;
  // The accepted baseline: 4096 bytes is over the default min_size of 1024. The cases below copy
  // it and change one field each, so a refusal can only come from that field.
  AnswerFacts html{200, "text/html; charset=utf-8", false, false, false, 4096};
  EXPECT_TRUE(answer_is_compressible(html, s));
  for (const char* type :
       {"application/json; charset=utf-8", "text/css", "application/javascript", "image/svg+xml", "TEXT/PLAIN"}) {
    AnswerFacts a = html;
    a.content_type = type;
    EXPECT_TRUE(answer_is_compressible(a, s)) << type;
  }
  for (const char* type : {"image/jpeg", "video/mp4", "application/octet-stream", "text/event-stream", ""}) {
    AnswerFacts a = html;
    a.content_type = type;
    EXPECT_FALSE(answer_is_compressible(a, s)) << type;
  }
  AnswerFacts small = html;
  small.size = 1023;
  EXPECT_FALSE(answer_is_compressible(small, s));
  AnswerFacts encoded = html;
  encoded.has_content_encoding = true;
  EXPECT_FALSE(answer_is_compressible(encoded, s));
  AnswerFacts ranged = html;
  ranged.has_content_range = true;
  EXPECT_FALSE(answer_is_compressible(ranged, s));
  AnswerFacts partial = html;
  // has_content_range stays false here, so the status alone must rule the answer out.
  partial.status = 206;
  EXPECT_FALSE(answer_is_compressible(partial, s));
  AnswerFacts kept = html;
  kept.no_transform = true;
  EXPECT_FALSE(answer_is_compressible(kept, s));
  AnswerFacts not_modified = html;
  not_modified.status = 304;
  EXPECT_FALSE(answer_is_compressible(not_modified, s));
}

TEST(CompressBody, DecodesToTheSameBytes) {
  std::string page;
  // Rows of about 50 bytes with a running number: repetitive enough to shrink below a quarter, yet
  // no two rows are the same.
  for (int i = 0; page.size() < 200000; ++i)
    page += "<li class=card><a href=\"/title/tt" + std::to_string(i) + "\">x</a></li>\n";
  const CompressionSettings s;
  const auto gz = compress_body(page, ContentCoding::Gzip, s);
  ASSERT_TRUE(gz);
  EXPECT_LT(gz->size(), page.size() / 4);
  EXPECT_EQ(gunzip(*gz), page);
  const auto br = compress_body(page, ContentCoding::Brotli, s);
  ASSERT_TRUE(br);
  EXPECT_LT(br->size(), page.size() / 4);
  EXPECT_EQ(unbrotli(*br), page);
  // An empty body must still give a complete gzip stream, since gunzip expects Z_STREAM_END.
  EXPECT_EQ(gunzip(*compress_body("", ContentCoding::Gzip, s)), "");
}

}  // namespace
