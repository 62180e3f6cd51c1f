// Test helper shared by the launcher's unit and process tests: builds a sign-in token (three
// dot-separated parts) whose payload is the given claims text, base64url-encoded.
#pragma once

#include <string>
#include <string_view>

namespace quor::test {

inline std::string base64url_encode(std::string_view bytes) {
  static constexpr const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned bits = 0;
  int n = 0;
  for (const unsigned char c : bytes) {
    bits = (bits << 8) | c;
    n += 8;
    while (n >= 6) out += alphabet[(bits >> (n -= 6)) & 63];
  }
  if (n > 0) out += alphabet[(bits << (6 - n)) & 63];
  return out;
}

inline std::string token_with(std::string_view claims) {
  return "eyJhbGciOiJIUzI1NiJ9." + base64url_encode(claims) + ".c2ln";
}

}  // namespace quor::test
