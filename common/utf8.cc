/*
 * Finds sequence boundaries in bytes that may not be UTF-8. One scanner judges the sequence at a
 * position and tells how far to skip when it is ill-formed; the length query, the check and the
 * repair are built on it. The cut looks only at the last few bytes instead.
 */
#include "common/utf8.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence at `at`, or 0 with `bad` set to the length of the
// maximal ill-formed part that starts there.
std::size_t sequence_at(std::string_view text, std::size_t at, std::size_t& bad) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  bad = 1;
  if (lead < 0x80) return 1;
  std::size_t need = 0;
  // E0 and F0 need a higher second byte to rule out overlong forms; ED needs a lower one against
  // surrogates, F4 against code points past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < need; ++i) {
    if (at + i >= text.size()) {
      bad = i;
      return 0;
    }
    const unsigned char c = byte(at + i);
    const bool fits = i == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
    if (!fits) {
      // The byte that does not fit starts the next part: E6 9D "x" sets 2, while ED A0 80 sets 1
      // at each of its three bytes.
      bad = i;
      return 0;
    }
  }
  return need;
}

}  // namespace

std::string_view utf8_cut(std::string_view text, std::size_t size) {
  if (text.size() <= size) size = text.size();
  std::size_t end = size;
  // Step back over a sequence the cut (or the text's end) leaves unfinished.
  std::size_t lead = end;
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80 && end - lead < 3) --lead;
  // Cutting "ab" F0 9F 8E AC to 5 bytes steps back to F0 at index 2; it needs 4 bytes and has 3,
  // so the end moves to 2.
  if (lead > 0) {
    const auto c = static_cast<unsigned char>(text[lead - 1]);
    const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (need > 1 && end - (lead - 1) < need) end = lead - 1;
  }
  return text.substr(0, end);
}

// `at` must be below text.size(), as the first byte is read unchecked.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
  std::size_t bad = 0;
  return sequence_at(text, at, bad);
}

bool utf8_valid(std::string_view text) {
  std::size_t bad = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = sequence_at(text, at, bad);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

std::string utf8_repaired(std::string_view text) {
  if (utf8_valid(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t bad = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = sequence_at(text, at, bad);
    if (n == 0) {
      out += kReplacement;
      // `bad` is at least 1, so the loop always moves on.
      at += bad;
    } else {
      out.append(text.substr(at, n));
      at += n;
    }
  }
  return out;
}
