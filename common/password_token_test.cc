/*
 * Exercises password tokens and the signed-out list on real files in temporary directories. Tokens
 * built with a chosen time and nonce let expiry, tampering and slot reuse be tested without
 * waiting. The later tests follow the list through growth, the move from the text file, unreadable
 * paths and recovery, where the system clock comes into play.
 */
#include "common/password_token.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

constexpr long long T0 = 1'800'000'000;

TEST(PasswordToken, IsHmacSha256OfTheLabelTimeAndNonceKeyedWithThePassword) {
  // Reference value from an independent HMAC-SHA-256 implementation:
  // python3 -c 'import hmac,hashlib;print(hmac.new(b"secret",b"dravel-quor sign-in
  // v2\n1800000000.0123456789abcdef",hashlib.sha256).hexdigest())'
  EXPECT_EQ(quor_password_token_at("secret", T0, "0123456789abcdef"),
            "1800000000.0123456789abcdef.7979345d0cb985cd69e1ed3ffc99c2e1b8ae09a154f68bfdc7e9f89e7330c755");
}

TEST(PasswordToken, EveryTokenIsNewAndNeverHoldsThePassword) {
  // Both calls can fall in the same second, so the random nonce is what has to tell them apart.
  const std::string a = quor_password_token("s3cret"), b = quor_password_token("s3cret");
  EXPECT_NE(a, b) << "a nonce of its own";
  EXPECT_EQ(a.find("s3cret"), std::string::npos);
  EXPECT_EQ(quor_password_token(""), "") << "no password, no token";
}

TEST(PasswordToken, ValidOnlyForItsPasswordAndItsLifetime) {
  // At T0 + 2592000 the age equals the limit and still passes; one second more fails. A time 3600
  // seconds early is beyond the 60 allowed. The tampering rows rely on positions: the time fills
  // characters 0 to 9, the dot is 10 and the nonce starts at 11.
  const std::string token = quor_password_token_at("s3cret", T0, "0123456789abcdef");
  struct Case {
    const char* what;
    std::string token, password;
    long long now;
    bool valid;
  } cases[] = {
      {"fresh", token, "s3cret", T0 + 5, true},
      {"on its last second", token, "s3cret", T0 + QUOR_TOKEN_MAX_AGE, true},
      {"expired", token, "s3cret", T0 + QUOR_TOKEN_MAX_AGE + 1, false},
      {"issued in the future", token, "s3cret", T0 - 3600, false},
      {"other password", token, "s3creT", T0, false},
      {"no password", token, "", T0, false},
      {"time changed", "1800000001" + token.substr(10), "s3cret", T0, false},
      {"nonce changed", token.substr(0, 11) + "1" + token.substr(12), "s3cret", T0, false},
      {"last digit changed", token.substr(0, token.size() - 1) + (token.back() == '0' ? "1" : "0"), "s3cret", T0,
       false},
      {"the old fixed token", "e2ac7020080d30e4ad1c7e9721a36f9df373b31121dec8fc58f367dd3e3932a7", "secret", T0, false},
      {"empty", "", "s3cret", T0, false},
      {"negative time", "-1.0123456789abcdef." + std::string(64, '0'), "s3cret", T0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(quor_password_token_valid(c.token, c.password, c.now), c.valid) << c.what;
}

TEST(PasswordToken, SigningOutEndsOnlyThatToken) {
  const quor::test::TempDir dir;
  const std::string list = quor_signed_out_path(dir.path());
  const std::string mine = quor_password_token_at("pw", T0, "00000000000000aa");
  const std::string yours = quor_password_token_at("pw", T0, "00000000000000bb");
  EXPECT_FALSE(quor_token_signed_out(list, mine)) << "no list yet";
  ASSERT_TRUE(quor_token_sign_out(list, mine, T0 + 10));
  EXPECT_TRUE(quor_token_signed_out(list, mine));
  EXPECT_FALSE(quor_token_signed_out(list, yours));
  EXPECT_FALSE(quor_token_sign_out(list, "not a token", T0));
}

// Pads to the 16 hex digits a nonce needs: 255 gives "00000000000000ff".
std::string nonce_of(int i) {
  char nonce[17];
  std::snprintf(nonce, sizeof nonce, "%016x", i);
  return nonce;
}

TEST(PasswordToken, TheSignedOutListReusesTheSlotsOfExpiredEntries) {
  const quor::test::TempDir dir;
  const std::string list = quor_signed_out_path(dir.path());
  // More entries than the 1024 slots of a new table, so it has to grow on the way.
  for (int i = 0; i < 1500; ++i)
    ASSERT_TRUE(quor_token_sign_out(list, quor_password_token_at("pw", T0, nonce_of(i)), T0));
  for (int i = 0; i < 1500; ++i)
    EXPECT_TRUE(quor_token_signed_out(list, quor_password_token_at("pw", T0, nonce_of(i))));
  EXPECT_FALSE(quor_token_signed_out(list, quor_password_token_at("pw", T0, nonce_of(1500))));
  const auto size = std::filesystem::file_size(list);
  // The first entries end 30 days and 60 seconds after T0, so 60 days after T0 each of their slots
  // may be overwritten in place.
  const long long later = T0 + 2LL * QUOR_TOKEN_MAX_AGE;
  for (int i = 1500; i < 3000; ++i)
    ASSERT_TRUE(quor_token_sign_out(list, quor_password_token_at("pw", later, nonce_of(i)), later));
  EXPECT_EQ(std::filesystem::file_size(list), size) << "the expired entries made room";
  for (int i = 1500; i < 3000; ++i)
    EXPECT_TRUE(quor_token_signed_out(list, quor_password_token_at("pw", later, nonce_of(i))));
}

TEST(PasswordToken, AnOlderTextListOfAnySizeIsCheckedAndMovedIntoTheIndex) {
  const quor::test::TempDir dir;
  const std::string list = quor_signed_out_path(dir.path());
  const std::string last = quor_password_token_at("pw", T0, "00000000000000ff");
  {
    // The inner block closes the stream, so the whole text is written out before the lookup.
    std::ofstream text(dir.path() + "/signed-out.txt");
    const std::string line = "0123456789abcdef " + std::to_string(T0 + QUOR_TOKEN_MAX_AGE) + "\n";
    // Each line is 28 bytes, so passing 5 MiB takes 187246 copies of one nonce.
    for (std::size_t written = 0; written <= 5u * 1024 * 1024; written += line.size()) text << line;
    text << "00000000000000ff " << T0 + QUOR_TOKEN_MAX_AGE << "\n";
  }
  EXPECT_TRUE(quor_token_signed_out(list, last)) << "the entry past 4 MiB counts";
  // The repeated lines share one slot but count towards the size: 187248 entries doubled are
  // 374496, so the new table gets 524288 slots.
  ASSERT_TRUE(quor_token_sign_out(list, quor_password_token_at("pw", T0, "00000000000000aa"), T0));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/signed-out.txt"));
  EXPECT_TRUE(quor_token_signed_out(list, last)) << "moved into the index";
}

TEST(PasswordToken, AListThatCannotBeWrittenOrReadFailsClosed) {
  const quor::test::TempDir dir;
  const std::string token = quor_password_token_at("pw", T0, "00000000000000aa");
  // A regular file where the data directory should be, so the lock file cannot be created.
  std::ofstream(dir.path() + "/file") << "x";
  EXPECT_FALSE(quor_token_sign_out(quor_signed_out_path(dir.path() + "/file"), token, T0)) << "not recorded";
  // A directory in the index's place is unreadable rather than damaged, so the token is refused
  // and nothing is mended.
  std::filesystem::create_directory(quor_signed_out_path(dir.path()));
  EXPECT_TRUE(quor_token_signed_out(quor_signed_out_path(dir.path()), token)) << "an unreadable list holds every token";
}

// A cut or damaged list is found, set aside and begun afresh, with a cut-off that refuses
// every token from before (the lost list may have named any of them) once: the visitor
// signs in again and the new token passes, instead of every page looping back to sign-in.
TEST(PasswordToken, ADamagedListIsRecoveredSoundly) {
  // Cutting to 100 bytes leaves 5 slots, not a power of two; overwriting 7 bytes keeps the size
  // but breaks the header.
  for (const bool cut : {true, false}) {
    const quor::test::TempDir dir;
    const std::string list = quor_signed_out_path(dir.path());
    // The recovery takes its cut-off from the system clock, so these times must be real ones
    // rather than T0.
    const long long now = static_cast<long long>(std::time(nullptr));
    const std::string out = quor_password_token_at("pw", now - 100, "00000000000000aa");
    const std::string old = quor_password_token_at("pw", now - 50, "00000000000000bb");
    ASSERT_TRUE(quor_token_sign_out(list, out, now - 10));
    EXPECT_EQ(quor_signed_out_state(list), SignedOutList::intact);
    if (cut)
      std::filesystem::resize_file(list, 100);
    else
      std::fstream(list, std::ios::in | std::ios::out | std::ios::binary).write("garbage", 7);
    EXPECT_EQ(quor_signed_out_state(list), SignedOutList::damaged);

    testing::internal::CaptureStderr();
    EXPECT_TRUE(quor_token_signed_out(list, old)) << "issued before the recovery";
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("error: the signed-out list " + list + " was damaged"), std::string::npos) << logged;
    EXPECT_EQ(quor_signed_out_state(list), SignedOutList::intact);
    EXPECT_TRUE(std::filesystem::exists(list + ".damaged"));
    // The cut-off is the clock's second plus one, so this holds even when a second passes during
    // the test.
    EXPECT_GE(quor_signed_out_since(list), now);
    // The mended list is empty, so the refusal now comes from the cut-off, not from the nonce.
    EXPECT_TRUE(quor_token_signed_out(list, old)) << "still refused";
    EXPECT_TRUE(quor_token_signed_out(list, out)) << "was on the lost list";

    // Issued exactly at the cut-off, the earliest second that passes, since a token is refused
    // when its time is below `since`.
    const std::string fresh = quor_password_token_at("pw", quor_signed_out_since(list), "00000000000000cc");
    EXPECT_FALSE(quor_token_signed_out(list, fresh)) << "a sign-in after the recovery passes";
    ASSERT_TRUE(quor_token_sign_out(list, fresh, quor_signed_out_since(list) + 1));
    EXPECT_TRUE(quor_token_signed_out(list, fresh));
  }
}

// Signing out on a damaged list mends it rather than failing for good.
TEST(PasswordToken, SigningOutOnADamagedListMendsIt) {
  const quor::test::TempDir dir;
  const std::string list = quor_signed_out_path(dir.path());
  // These 12 bytes are below the 32 that a header and one slot take, so the file counts as
  // damaged.
  std::ofstream(list) << "not an index";
  const long long now = static_cast<long long>(std::time(nullptr));
  const std::string token = quor_password_token_at("pw", now, "00000000000000aa");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(quor_token_sign_out(list, token, now));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("was damaged"), std::string::npos);
  EXPECT_EQ(quor_signed_out_state(list), SignedOutList::intact);
  // The nonce went into the fresh list after the mending, so the lookup finds it there before the
  // cut-off matters.
  EXPECT_TRUE(quor_token_signed_out(list, token));
}

}  // namespace
