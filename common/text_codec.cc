/*
 * Turns bytes into URL and base64 text and back, each in one left-to-right pass with no state kept
 * between calls. Both base64 encoders share one routine and differ only in alphabet and padding.
 * Decoding looks the letters up in the same two tables.
 */
#include "common/text_codec.h"

#include <cstdint>

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
// A letter's position is its 6-bit value for encoding and decoding alike, so the order must stay.
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kBase64Url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

bool unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Groups of three bytes as four letters of `alphabet`; a short last group is padded
// with "=" when `pad`, else cut to the letters it needs.
std::string encode64(std::string_view bytes, std::string_view alphabet, bool pad) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 because size() - 2 would wrap for very short input. "Man" is 0x4D616E, cut
  // into 19, 22, 5 and 46: "TWFu".
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16 | static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                            static_cast<std::uint8_t>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(v >> shift) & 63];
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    // The missing bytes count as zero bits. "Ma" gives 19, 22 and 4, so "TWE" and one "="; a
    // single byte needs two letters and two "=".
    std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    if (rest == 2) out += alphabet[(v >> 6) & 63];
    if (pad) out.append(rest == 2 ? 1 : 2, '=');
  }
  return out;
}

int base64_value(char c, std::string_view alphabet) {
  const auto at = alphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_encode(std::string_view text, std::string_view keep) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and index outside kUpperHex.
    // 0xC3 becomes 12 and 3, "%C3".
    const auto u = static_cast<unsigned char>(c);
    if (unreserved(u) || keep.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kUpperHex[u >> 4];
      out += kUpperHex[u & 15];
    }
  }
  return out;
}

std::string percent_decode(std::string_view piece) {
  std::string out;
  out.reserve(piece.size());
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char c = piece[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < piece.size() && hex_value(piece[i + 1]) >= 0 && hex_value(piece[i + 2]) >= 0 &&
               !(piece[i + 1] == '0' && piece[i + 2] == '0')) {
      out += static_cast<char>(hex_value(piece[i + 1]) * 16 + hex_value(piece[i + 2]));
      // Skips the two digits; the loop steps over the "%". Decoded bytes are not read again, so
      // "%2541" ends as "%41".
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string base64_encode(std::string_view bytes) { return encode64(bytes, kBase64, true); }

std::string base64url_encode(std::string_view bytes) { return encode64(bytes, kBase64Url, false); }

std::optional<std::string> base64_decode(std::string_view text, Base64 alphabet) {
  const std::string_view letters = alphabet == Base64::url ? kBase64Url : kBase64;
  std::string out;
  // Older bits shift off the top; at most 12 still matter. "TWE" yields "M" with 4 bits left, then
  // "a" with 2, which are dropped at the end.
  std::uint32_t bits = 0;
  int nbits = 0;
  for (const char c : text) {
    if (c == '=') break;
    const int v = base64_value(c, letters);
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    nbits += 6;
    if (nbits >= 8) {
      nbits -= 8;
      out += static_cast<char>((bits >> nbits) & 0xFF);
    }
  }
  return out;
}
