/*
 * Checks the reading of string fields from JSON text, the repair of broken UTF-8, and the saving
 * and loading of the identity file. The first two are tried on literal inputs alone. The file
 * tests share a fixture that points QUOR_DATA_DIR at a directory of their own, ask identity_path()
 * for the file, write it through identity_save() or directly, and read it back through
 * identity_load().
 */
#include "launcher/identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/files.h"
#include "common/json.h"

namespace {

TEST(JsonStringField, ReadsTheFirstStringValueOfAName) {
  struct row {
    const char* text;
    const char* name;
    std::size_t max;
    std::optional<std::string> want;
  };
  // An empty string counts as no value, just as a number or null does. A value longer than max is
  // cut, not refused: abcdef with a max of 3 gives abc. A missing closing quote still yields the
  // text read so far, a surrogate pair becomes one four-byte character, and a lone surrogate
  // becomes U+FFFD.
  const row rows[] = {
      {R"({"userId":"u1","x":2})", "userId", 127, "u1"},
      {R"({"userId" :  	"spaced"})", "userId", 127, "spaced"},
      {R"({"a":{"userId":"nested"}})", "userId", 127, "nested"},
      {R"({"userId":"first","userId":"second"})", "userId", 127, "first"},
      {R"({"userId":12})", "userId", 127, std::nullopt},
      {R"({"userId":null})", "userId", 127, std::nullopt},
      {R"({"userId":""})", "userId", 127, std::nullopt},
      {R"({"other":"x"})", "userId", 127, std::nullopt},
      {R"({"userId")", "userId", 127, std::nullopt},
      {R"({"userId":"abcdef"})", "userId", 3, "abc"},
      {R"({"userId":"unterminated)", "userId", 127, "unterminated"},
      {R"({"m":"say \"hi\" \\ there"})", "m", 127, R"(say "hi" \ there)"},
      {R"({"m":"a\/b\nc\td"})", "m", 127, "a/b\nc\td"},
      {R"({"m":"\u00e9\u20ac\ud83d\ude00"})", "m", 127, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {R"({"m":"lone \ud800 surrogate"})", "m", 127, "lone \xef\xbf\xbd surrogate"},
      {R"({"m":"\uzz"})", "m", 127, "uzz"},
  };
  for (const auto& r : rows) EXPECT_EQ(json_string_field(r.text, r.name, r.max), r.want) << r.text;
}

TEST(Utf8RepairedPerByte, ReplacesOnlyBrokenBytes) {
  EXPECT_EQ(utf8_repaired_per_byte("plain \xc3\xa9 \xf0\x9f\x98\x80"), "plain \xc3\xa9 \xf0\x9f\x98\x80");
  // The literal is split because a hex escape takes in every hex digit that follows, so the b
  // would otherwise become part of the escape.
  EXPECT_EQ(utf8_repaired_per_byte("a\xff"
                                   "b"),
            "a\xef\xbf\xbd"
            "b");
  // Each broken byte gets a replacement of its own: the two bytes here begin a three-byte
  // character whose last byte is missing, so two replacements come back.
  EXPECT_EQ(utf8_repaired_per_byte("cut \xe2\x82"), "cut \xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(utf8_repaired_per_byte("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");  // a surrogate
  EXPECT_EQ(utf8_repaired_per_byte("\xc0\xaf"), "\xef\xbf\xbd\xef\xbf\xbd");                  // overlong "/"
}

class IdentityFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir_ = std::filesystem::temp_directory_path() / ("identity_test_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ::setenv("QUOR_DATA_DIR", (dir_ / "data").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QUOR_DATA_DIR");
    // A directory that was never created is no error for remove_all.
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(IdentityFile, SavedFileIsOwnerOnlyValidJsonAndReadsBack) {
  const std::string path = identity_path();
  EXPECT_EQ(path, (dir_ / "data" / "identity.json").string());
  const std::string id = "id \"quoted\" \\ back/slash";
  // Two awkward bytes: the control character has to survive the round trip unchanged, while 0xff
  // is not valid UTF-8 and has to come back as U+FFFD.
  const std::string email = "me\x01@example.com\xff";
  ASSERT_TRUE(identity_save(path, id, email, 1700000000));

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // st_mode also holds the file type, so the mask leaves just the permission bits to compare.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto text = quor_read_file(path);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->back(), '\n');
  const auto doc = quor::json::Doc::parse(*text);
  ASSERT_TRUE(doc);
  EXPECT_EQ(quor::json::get_str(doc->root(), "userId"), id);
  EXPECT_EQ(quor::json::get_str(doc->root(), "email"), "me\x01@example.com\xef\xbf\xbd");
  EXPECT_EQ(doc->root()["savedAt"].GetInt64(), 1700000000);
  // The order of the members is checked too: userId has to be the first one in the object.
  EXPECT_EQ(std::string(doc->root().MemberBegin()->name.GetString()), "userId");

  const identity rec = identity_load();
  EXPECT_EQ(rec.user_id, id);
  EXPECT_EQ(rec.email, "me\x01@example.com\xef\xbf\xbd");
}

TEST_F(IdentityFile, SaveReplacesTheWholeFileAndLeavesNoTemporaryFiles) {
  const std::string path = identity_path();
  ASSERT_TRUE(identity_save(path, std::string(100, 'a'), "long@example.com", 1));
  // The second record is much shorter than the first, so a leftover tail of the old text would
  // show in the comparison below.
  ASSERT_TRUE(identity_save(path, "b", "", 2));
  EXPECT_EQ(quor_read_file(path), R"({"userId":"b","email":"","savedAt":2})"
                                  "\n");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_ / "data")) ++entries;
  // One entry means the identity file alone; a forgotten temporary file would make it two.
  EXPECT_EQ(entries, 1);
}

TEST_F(IdentityFile, OtherWritersMemberNamesAreRead) {
  const std::string path = identity_path();
  struct row {
    const char* text;
    const char* user;
    const char* email;
  };
  // UserId, userID, id and sub are all accepted for the user id. When id and sub are both there id
  // wins, whatever their order, and an empty userId falls through to sub. Text that is not JSON
  // loads as a record that is not signed in.
  const row rows[] = {
      {R"({"UserId":"U","email":"e"})", "U", "e"}, {R"({"userID":"D"})", "D", ""}, {R"({"sub":"S","id":"I"})", "I", ""},
      {R"({"userId":"", "sub":"S"})", "S", ""},    {R"(not json at all)", "", ""},
  };
  for (const auto& r : rows) {
    // An output stream creates no directories, so the data directory has to exist by the time
    // identity_path() has returned.
    std::ofstream(path) << r.text;
    const identity rec = identity_load();
    EXPECT_EQ(rec.user_id, r.user) << r.text;
    EXPECT_EQ(rec.email, r.email) << r.text;
    EXPECT_EQ(rec.signed_in(), *r.user != '\0');
  }
  std::filesystem::remove(path);
  EXPECT_FALSE(identity_load().signed_in());
}

}  // namespace
