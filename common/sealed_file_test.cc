/*
 * Checks that damaged seals are refused, first on text in memory and then on files in a temporary
 * directory. The file tests write a sealed file, change its size behind the seal's back and read
 * it again, whole or by its head.
 */
#include "common/sealed_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

TEST(SealedFile, OnlyAWholeUndamagedFileUnseals) {
  const std::string sealed = quor_seal("etag\n<p>page</p>");
  std::string flipped = sealed;
  // Changes one bit of the last content byte and keeps the length, so only the checksum can catch
  // it.
  flipped.back() ^= 0x01;
  const struct {
    const char* what;
    std::string file;
    bool whole;
  } cases[] = {
      {"as written", sealed, true},
      {"empty contents", quor_seal(""), true},
      {"cut short", sealed.substr(0, sealed.size() - 1), false},
      {"grown", sealed + "x", false},
      {"a bit flipped", flipped, false},
      {"no seal", "etag\n<p>page</p>", false},
      {"seal line only", sealed.substr(0, sealed.find('\n')), false},
      {"empty file", "", false},
  };
  for (const auto& c : cases) {
    const auto contents = quor_unseal(c.file);
    EXPECT_EQ(contents.has_value(), c.whole) << c.what;
  }
  EXPECT_EQ(quor_unseal(sealed), "etag\n<p>page</p>");
}

TEST(SealedFile, IsWrittenOwnerOnlyAndRemovedWhenItDoesNotVerify) {
  const quor::test::TempDir dir;
  const std::string path = dir / "kept/a.html";
  ASSERT_TRUE(quor_write_sealed(path, "tag\nbody"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(quor_read_sealed(path), "tag\nbody");
  // The seal still gives the old length, so two missing bytes are enough to fail the read and have
  // the file removed.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 2);
  EXPECT_FALSE(quor_read_sealed(path));
  EXPECT_FALSE(std::filesystem::exists(path)) << "removed, so it is made again";
  EXPECT_FALSE(quor_read_sealed(path)) << "missing";
}

TEST(SealedFile, HeadIsReadWhenTheSizeAgreesWithTheSeal) {
  const quor::test::TempDir dir;
  const std::string path = dir / "model.json";
  // The contents are far longer than the 16 bytes asked for, so a change at the end lies outside
  // what the head reads and shows only in the file size.
  const std::string contents = "\"tag\"\nmax-age=5\n" + std::string(100000, 'x');
  const struct {
    const char* what;
    int grow;  // bytes added (or, negative, cut) after writing
    bool head;
  } cases[] = {{"as written", 0, true}, {"cut short", -1, false}, {"grown", 1, false}};
  for (const auto& c : cases) {
    // Each case writes the file anew, so the resize of the case before does not carry over.
    ASSERT_TRUE(quor_write_sealed(path, contents));
    std::filesystem::resize_file(path, std::filesystem::file_size(path) + c.grow);
    const auto head = quor_read_sealed_head(path, 16);
    ASSERT_EQ(head.has_value(), c.head) << c.what;
    if (head) {
      EXPECT_EQ(head->text, contents.substr(0, 16)) << c.what;
    }
  }
  {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the head is read.
    std::ofstream(path, std::ios::trunc) << "\"tag\"\nmax-age=5\nbody";
    EXPECT_FALSE(quor_read_sealed_head(path, 16)) << "no seal";
  }
  ASSERT_TRUE(quor_write_sealed(path, "ab"));
  EXPECT_EQ(quor_read_sealed_head(path, 16)->text, "ab") << "shorter than asked";
  EXPECT_FALSE(quor_read_sealed_head(dir / "missing", 16));
}

}  // namespace
