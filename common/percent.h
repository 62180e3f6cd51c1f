// Percent-encoding of one query value: ASCII letters, digits and "-", ".", "_", "~" stay as
// they are, plus any byte of `also_keep`; every other byte becomes "%XX" (upper-case hex).
#pragma once

#include <string>
#include <string_view>

namespace quor {

inline void percent_encode_to(std::string& out, std::string_view text, std::string_view also_keep = {}) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || also_keep.find(c) != std::string_view::npos;
    if (keep) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
}

inline std::string percent_encode(std::string_view text, std::string_view also_keep = {}) {
  std::string out;
  out.reserve(text.size());
  percent_encode_to(out, text, also_keep);
  return out;
}

}  // namespace quor
