/*
 * Checks file replacement on a real file system: the contents, the mode, the step a failure
 * reports and the names left behind. names_in lists the directory after a call, so a temporary
 * file left there shows up as an extra name. Tests that write files each use a temporary directory
 * of their own and can run in any order.
 */
#include "common/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "common/files.h"
#include "tests/support/temp_dir.h"

namespace {

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Permission bits only; a path that cannot be read gives 0, which fails a comparison with 0600.
unsigned mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(ReplaceFile, TheTemporaryNameIsThePathWithTmpAndTheProcessId) {
  EXPECT_EQ(quor_replace_temp_path("/d/f.json"), "/d/f.json.tmp" + std::to_string(::getpid()));
}

TEST(ReplaceFile, WritesThePiecesInOrderOwnerOnlyAndLeavesNoTemporary) {
  for (const auto durability : {FileDurability::remade, FileDurability::only_copy}) {
    const quor::test::TempDir dir;
    const std::string path = dir / "f";
    // Filled in beforehand, so that the check for Step::none shows that a success resets it.
    FileReplaceFailure failure{FileReplaceFailure::Step::write, 5};
    ASSERT_TRUE(quor_replace_file(path, {"one ", "", "two"}, durability, &failure));
    EXPECT_EQ(failure.step, FileReplaceFailure::Step::none);
    EXPECT_EQ(quor_read_file(path), "one two");
    EXPECT_EQ(mode_of(path), 0600u);
    // An empty list of pieces still creates and renames a file, so the old contents give way to an
    // empty file. This call also covers leaving out the failure pointer.
    ASSERT_TRUE(quor_replace_file(path, {}, durability));
    EXPECT_EQ(quor_read_file(path), "");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"f"});
  }
}

TEST(ReplaceFile, AnOwnerOnlyFileStaysOwnerOnlyAndAWiderOneBecomesOwnerOnly) {
  const quor::test::TempDir dir;
  const std::string path = dir / "f";
  ASSERT_TRUE(quor_replace_file(path, {"a"}, FileDurability::only_copy));
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_TRUE(quor_replace_file(path, {"b"}, FileDurability::only_copy));
  EXPECT_EQ(mode_of(path), 0600u);  // the new file's mode, not the old one's
}

TEST(ReplaceFile, AMissingDirectoryFailsAtCreating) {
  const quor::test::TempDir dir;
  FileReplaceFailure failure;
  EXPECT_FALSE(quor_replace_file(dir / "no/such/f", {"x"}, FileDurability::remade, &failure));
  EXPECT_EQ(failure.step, FileReplaceFailure::Step::create);
  // The temporary file belongs in the same missing directory, so it is the open that fails and
  // nothing has to be removed.
  EXPECT_EQ(failure.error, ENOENT);
  EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(ReplaceFile, AFailedRenameRemovesTheTemporaryAndKeepsWhatWasThere) {
  const quor::test::TempDir dir;
  const std::string taken = dir / "taken";
  std::filesystem::create_directory(taken);
  std::filesystem::create_directory(taken + "/inside");  // a non-empty directory cannot be replaced
  FileReplaceFailure failure;
  // The temporary file lies beside the directory, not in it, so creating and writing succeed and
  // only the rename can fail.
  EXPECT_FALSE(quor_replace_file(taken, {"x"}, FileDurability::only_copy, &failure));
  EXPECT_EQ(failure.step, FileReplaceFailure::Step::replace);
  EXPECT_NE(failure.error, 0);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"taken"});
  EXPECT_TRUE(std::filesystem::is_directory(taken + "/inside"));
}

TEST(ReplaceFile, ASymbolicLinkAtTheTemporaryNameIsNotFollowed) {
  const quor::test::TempDir dir;
  const std::string path = dir / "f", target = dir / "target";
  ASSERT_TRUE(quor_replace_file(target, {"kept"}, FileDurability::remade));
  // The link sits at the very name the call opens. If the open followed it, O_TRUNC would empty
  // the target and the write would land there.
  std::filesystem::create_symlink(target, quor_replace_temp_path(path));
  FileReplaceFailure failure;
  EXPECT_FALSE(quor_replace_file(path, {"x"}, FileDurability::remade, &failure));
  EXPECT_EQ(failure.step, FileReplaceFailure::Step::create);
  EXPECT_EQ(quor_read_file(target), "kept");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ReplaceFile, ThreadsWritingOnePathTakeTurnsAndAllSucceed) {
  const quor::test::TempDir dir;
  const std::string path = dir / "shared";
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so no lock is needed, and the counts are read only
  // after the joins.
  std::vector<int> failures(6, 0);
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      // Both length and letter depend on the thread: thread 0 writes 5000 times 'a', thread 5
      // writes 30000 times 'f'.
      const std::string text(5000 * (t + 1), static_cast<char>('a' + t));
      for (int i = 0; i < 50; ++i) failures[t] += !quor_replace_file(path, {text}, FileDurability::remade);
    });
  }
  for (auto& t : threads) t.join();
  for (int t = 0; t < 6; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  const auto got = quor_read_file(path);
  ASSERT_TRUE(got && !got->empty());
  // Which thread wrote last is open, so the first byte tells: 'c' means thread 2 and 15000 bytes.
  // A mixture of two writes would differ in length or in some letter.
  const int t = got->front() - 'a';
  EXPECT_EQ(*got, std::string(5000 * (t + 1), static_cast<char>('a' + t)));
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"shared"});
}

}  // namespace
