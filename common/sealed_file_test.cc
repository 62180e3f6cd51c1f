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
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 2);
  EXPECT_FALSE(quor_read_sealed(path));
  EXPECT_FALSE(std::filesystem::exists(path)) << "removed, so it is made again";
  EXPECT_FALSE(quor_read_sealed(path)) << "missing";
}

}  // namespace
