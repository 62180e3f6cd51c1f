/*
 * Draws a short text in a built-in pixel font as white letters with a shadow on a transparent
 * ground, and returns the PNG in base64. logo_png_base64 cleans the text with printable, paints
 * grey and alpha bytes row by row, and packs them with zlib_stored and chunk. The pixels are
 * stored uncompressed, so no compression library is needed and the size grows with the picture's
 * area.
 */
#include "demo/logo_png.h"

#include <array>
#include <cstdint>
#include <vector>

#include "common/text_codec.h"

namespace demo {

namespace {

// 5x7 glyphs, one byte per row, the leftmost pixel in bit 4.
struct Glyph {
  char ch;
  std::array<std::uint8_t, 7> rows;
};

// Searched by character, so the order does not matter. Lower case needs no entries because glyph
// folds it to upper case.
constexpr Glyph kFont[] = {
    {'A', {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'B', {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110}},
    {'C', {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'D', {0b11100, 0b10010, 0b10001, 0b10001, 0b10001, 0b10010, 0b11100}},
    {'E', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}},
    {'F', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'G', {0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111}},
    {'H', {0b10001, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'I', {0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'J', {0b00111, 0b00010, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100}},
    {'K', {0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001}},
    {'L', {0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111}},
    {'M', {0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001}},
    {'N', {0b10001, 0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001}},
    {'O', {0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'P', {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'Q', {0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101}},
    {'R', {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001}},
    {'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}},
    {'T', {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'V', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}},
    {'W', {0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b10101, 0b01010}},
    {'X', {0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001}},
    {'Y', {0b10001, 0b10001, 0b01010, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'Z', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111}},
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
    {':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {'\'', {0b01100, 0b00100, 0b01000, 0b00000, 0b00000, 0b00000, 0b00000}},
    {'&', {0b01100, 0b10010, 0b10100, 0b01000, 0b10101, 0b10010, 0b01101}},
    {'+', {0b00000, 0b00100, 0b00100, 0b11111, 0b00100, 0b00100, 0b00000}},
    {'!', {0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00000, 0b00100}},
};

constexpr std::array<std::uint8_t, 7> kBlank{};
constexpr int kScale = 3;
constexpr int kPad = 4;
// Bounds the picture: 28 characters give 8 + (28 * 6 - 1) * 3 = 509 pixels in width.
constexpr std::size_t kMaxChars = 28;

// A character without an entry, the space among them, shows as an empty cell. The reference is to
// constant data and stays valid.
const std::array<std::uint8_t, 7>& glyph(char ch) {
  if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  for (const Glyph& g : kFont)
    if (g.ch == ch) return g.rows;
  return kBlank;
}

// The text as the font can show it: ASCII only (other characters become spaces).
std::string printable(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    if (out.size() >= kMaxChars) break;
    const auto u = static_cast<unsigned char>(ch);
    // Skipping UTF-8 continuation bytes leaves one lead byte per character, so "é" takes one space
    // rather than two.
    if (u >= 0x80 && u < 0xC0) continue;
    out += u >= 0x80 ? ' ' : ch;
  }
  // An empty text becomes one space, so there is at least one cell to draw.
  return out.empty() ? std::string(" ") : out;
}

// The CRC-32 that PNG requires, one byte at a time through a table built on first use. Because the
// value is inverted on entry and exit, passing an earlier result as crc continues it over further
// data.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Most significant byte first, as PNG fields and the zlib checksum both need.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the data alone, while the CRC covers type and data but not the length, so
// start is taken after the length is written. type must have four characters.
void chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
  put32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  put32(png, crc32(png.data() + start, png.size() - start));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<std::uint8_t> zlib_stored(const std::vector<std::uint8_t>& raw) {
  // The zlib header: deflate with a 32 KB window; the two bytes read as one number must be a
  // multiple of 31.
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::size_t pos = 0;
  // The body runs at least once, so empty input still gets the final block a stream must have.
  do {
    // A stored block has a 16-bit length, so longer data is split.
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n & 0xFF));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    // The length is repeated with its bits inverted, as the format demands: 300 is written as 2C
    // 01 D3 FE.
    z.push_back(static_cast<std::uint8_t>(~n & 0xFF));
    z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  // Adler-32 over the uncompressed bytes, which ends the stream. For the single byte 0x61 both
  // sums are 98, giving 0x00620062.
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, (b << 16) | a);
  return z;
}

}  // namespace

std::string logo_png_base64(std::string_view text) {
  const std::string shown = printable(text);
  const int cells = static_cast<int>(shown.size());
  // A character takes five columns and a gap, and the last has no gap: two characters make 11
  // columns, so 8 + 33 = 41 pixels.
  const int width = 2 * kPad + (cells * 6 - 1) * kScale;
  const int height = 2 * kPad + 7 * kScale;
  // A pixel of the font grid at cell column `gx`, row `gy` (both in font pixels).
  auto ink = [&](int gx, int gy) {
    if (gx < 0 || gy < 0 || gy >= 7) return false;
    const int cell = gx / 6, col = gx % 6;
    // Column 5 is the gap between letters, and cells past the text are blank, which leaves the
    // right padding empty.
    if (cell >= cells || col == 5) return false;
    return ((glyph(shown[static_cast<std::size_t>(cell)])[static_cast<std::size_t>(gy)] >> (4 - col)) & 1) != 0;
  };
  std::vector<std::uint8_t> raw;
  // Each row holds one filter byte, then a grey and an alpha byte per pixel.
  raw.reserve(static_cast<std::size_t>(height) * (1 + 2 * static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < width; ++x) {
      const int fx = x - kPad, fy = y - kPad;
      // Integer division rounds toward zero, so -1 / 3 would be 0 and smear the first row and
      // column into the padding; -1 marks such pixels as outside instead.
      const bool inside = fx >= 0 && fy >= 0;
      const int gx = inside ? fx / kScale : -1, gy = inside ? fy / kScale : -1;
      // The letter is tested before the shadow, so a shadow never covers it. The shadow reaches 2
      // pixels into the 4 of padding and is not cut off.
      if (ink(gx, gy)) {
        raw.push_back(255);
        raw.push_back(255);
      } else if (fx >= 2 && fy >= 2 && ink((fx - 2) / kScale, (fy - 2) / kScale)) {  // shadow, 2 px down and right
        raw.push_back(0);
        raw.push_back(150);
      } else {
        raw.push_back(0);
        raw.push_back(0);
      }
    }
  }
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 4, 0, 0, 0});  // 8 bits, grey + alpha, deflate, no filter, no interlace
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlib_stored(raw));
  chunk(png, "IEND", {});
  return base64_encode(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

}  // namespace demo
