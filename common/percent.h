// Percent-encoding of text that goes into a URL: every byte except the unreserved ASCII
// letters, digits, "-", ".", "_" and "~" (and any byte of `also_keep`) becomes "%XX" with
// upper-case hex, so the text cannot end its query value or add a parameter.
#pragma once

#include <string>
#include <string_view>

inline std::string quor_url_encode(std::string_view text, std::string_view also_keep = {}) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || also_keep.find(ch) != std::string_view::npos;
    if (keep) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}
