/*
 * Writes small identity files into a temporary directory and checks what identity_file_read makes
 * of them: the order of names, the length limit and the cases that give no record.
 */
#include "common/identity_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

TEST(IdentityFile, EachMemberFromTheFirstUsableName) {
  const quor::test::TempDir dir;
  const std::string path = dir.path() + "/identity.json";
  struct row {
    const char* text;
    const char* user;
    const char* email;
    const char* name;
  };
  // In the third row "sub" comes first in the text, yet "id" wins: the reader's order of names
  // decides, not the file's. In the last row the number under "userId" is skipped and "userID" is
  // used.
  const row rows[] = {
      {R"({"userId":"u1","email":"a@b","savedAt":1})", "u1", "a@b", ""},
      {R"({"UserId":"U","Email":"E","Name":"N"})", "U", "E", "N"},
      {R"({"sub":"S","id":"I","userEmail":"x","displayName":"D"})", "I", "x", "D"},
      {R"({"userId":"","sub":"S"})", "S", "", ""},
      {R"({"userId":7,"userID":"D"})", "D", "", ""},
  };
  for (const auto& r : rows) {
    // The unnamed stream closes at the end of this statement, so the text is written out before
    // the read.
    std::ofstream(path) << r.text;
    const auto rec = identity_file_read(path);
    ASSERT_TRUE(rec) << r.text;
    EXPECT_EQ(rec->user_id, r.user) << r.text;
    EXPECT_EQ(rec->email, r.email) << r.text;
    EXPECT_EQ(rec->name, r.name) << r.text;
  }
}

TEST(IdentityFile, OverlongValuesAreNotCutIntoAnotherId) {
  const quor::test::TempDir dir;
  const std::string path = dir.path() + "/identity.json";
  // 128 characters, one over the limit, so the look-up moves on to "sub".
  std::ofstream(path) << R"({"userId":")" << std::string(IDENTITY_USER_MAX + 1, 'x') << R"(","sub":"short"})";
  EXPECT_EQ(identity_file_read(path)->user_id, "short");
}

TEST(IdentityFile, MissingOrNotAnObjectIsNone) {
  const quor::test::TempDir dir;
  EXPECT_FALSE(identity_file_read(dir.path() + "/identity.json"));
  std::ofstream(dir.path() + "/identity.json") << "not json at all";
  EXPECT_FALSE(identity_file_read(dir.path() + "/identity.json"));
  // Valid JSON this time, but its root is an array.
  std::ofstream(dir.path() + "/identity.json") << R"(["userId","x"])";
  EXPECT_FALSE(identity_file_read(dir.path() + "/identity.json"));
}

}  // namespace
