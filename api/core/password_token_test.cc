#include "api/core/password_token.h"

#include <gtest/gtest.h>

TEST(PasswordToken, IsHmacSha256OfTheLabelKeyedWithThePassword) {
  // Reference value from an independent HMAC-SHA-256 implementation:
  // python3 -c 'import hmac,hashlib;print(hmac.new(b"secret",b"dravel-quor password cookie v1",hashlib.sha256).hexdigest())'
  EXPECT_EQ(quor_password_token("secret"), "e2a139a04d9fb91039531f7b2172980b19a58baebcafc0fab73cb4134c879ee8");
}

TEST(PasswordToken, LongPasswordsAreFullyKeyed) {
  const std::string a(100, 'x');
  std::string b = a;
  b.back() = 'y';
  EXPECT_NE(quor_password_token(a), quor_password_token(b));
  EXPECT_EQ(quor_password_token(a).size(), 64u);
}

TEST(PasswordToken, IsEmptyWithoutAPassword) { EXPECT_EQ(quor_password_token(""), ""); }
