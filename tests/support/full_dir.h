// FullDir: a directory whose disk can be made full for a test: a small tmpfs mounted on it
// when the test may mount one (fill() then takes its last byte), else a plain directory
// whose write permission fill() takes away (which stops every user but root).
//
//   quor::test::FullDir data;
//   data.fill();   // writes into data.path() now fail
//   data.free();   // and succeed again
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "tests/support/temp_dir.h"

namespace quor::test {

class FullDir {
 public:
  FullDir() : path_(dir_.path() + "/disk") {
    ::mkdir(path_.c_str(), 0700);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m,mode=0700") == 0;
  }
  ~FullDir() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    ::chmod(path_.c_str(), 0700);
  }
  FullDir(const FullDir&) = delete;
  FullDir& operator=(const FullDir&) = delete;

  const std::string& path() const { return path_; }
  // Whether the disk is a real full disk (a tmpfs), not a directory without write permission.
  bool is_tmpfs() const { return mounted_; }

  void fill() {
    if (!mounted_) {
      ::chmod(path_.c_str(), 0500);
      return;
    }
    UniqueFd fd(::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    const std::vector<char> block(64 * 1024, 'x');
    for (int i = 0; fd && i < 1024; ++i)  // the tmpfs holds far fewer blocks than this
      if (::write(fd.get(), block.data(), block.size()) <= 0) break;
    for (int i = 0; fd && i < 64 * 1024; ++i)
      if (::write(fd.get(), block.data(), 1) <= 0) break;
  }
  void free() {
    if (mounted_) ::unlink(filler().c_str());
    ::chmod(path_.c_str(), 0700);
  }

 private:
  std::string filler() const { return path_ + "/.filler"; }

  TempDir dir_{"quor-full"};
  std::string path_;
  bool mounted_ = false;
};

}  // namespace quor::test
