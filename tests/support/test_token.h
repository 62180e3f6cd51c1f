// Test helper shared by the launcher's unit and process tests: builds a sign-in token (three
// dot-separated parts) whose payload is the given claims text, base64url-encoded.
#pragma once

#include <string>
#include <string_view>

#include "common/text_codec.h"

namespace quor::test {

inline std::string token_with(std::string_view claims) {
  return "eyJhbGciOiJIUzI1NiJ9." + base64url_encode(claims) + ".c2ln";
}

}  // namespace quor::test
