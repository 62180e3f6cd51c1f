#include "api/core/password_token.h"

#include <sodium.h>

namespace {

// The message the password keys. Changing it signs every visitor out.
constexpr std::string_view TOKEN_LABEL = "dravel-quor password cookie v1";

}  // namespace

std::string quor_password_token(std::string_view password) {
  if (password.empty()) return {};
  if (sodium_init() < 0) return {};  // never happens with a working libsodium; no token then
  crypto_auth_hmacsha256_state state;
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(password.data()),
                              password.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(TOKEN_LABEL.data()),
                                TOKEN_LABEL.size());
  crypto_auth_hmacsha256_final(&state, mac);
  sodium_memzero(&state, sizeof state);  // the state holds key material
  char hex[2 * sizeof mac + 1];
  sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
  return std::string(hex, 2 * sizeof mac);
}
