#include "common/cache_trim.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

namespace quor {

namespace {

struct DirClose {
  void operator()(DIR* d) const { ::closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirClose>;

struct Entry {
  std::string path;
  timespec mtime;
  long long size;
};

// Subdirectories deeper than this are not looked into (the cache has one level).
constexpr int kDepthMax = 4;

void collect(const std::string& dir, int depth, std::vector<Entry>& out, long long& total) {
  Dir d(::opendir(dir.c_str()));
  if (!d) return;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string_view name = e->d_name;
    // Temporary files belong to writes in progress; their rename would fail without them.
    if (name.empty() || name.front() == '.' || name.find(".tmp") != std::string_view::npos) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth < kDepthMax) collect(dir + "/" + e->d_name, depth + 1, out, total);
    } else if (S_ISREG(st.st_mode)) {
      total += st.st_size;
      out.push_back({dir + "/" + e->d_name, st.st_mtim, static_cast<long long>(st.st_size)});
    }
  }
}

}  // namespace

int cache_trim_tree(const std::string& dir, long long max_bytes) {
  std::vector<Entry> entries;
  long long total = 0;
  collect(dir, 0, entries, total);
  if (total <= max_bytes) return 0;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.mtime.tv_sec != b.mtime.tv_sec) return a.mtime.tv_sec < b.mtime.tv_sec;
    return a.mtime.tv_nsec < b.mtime.tv_nsec;
  });
  // Down to three quarters of the cap, so that the writes until the next look fit too.
  const long long target = max_bytes / 4 * 3;
  int deleted = 0;
  for (const Entry& e : entries) {
    if (total <= target) break;
    if (::unlink(e.path.c_str()) == 0) {
      total -= e.size;
      ++deleted;
    }
  }
  return deleted;
}

int cache_trim_tree_every(const std::string& dir, long long max_bytes, int every_seconds) {
  const std::string stamp = dir + "/.trimmed";
  struct stat st {};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (::stat(stamp.c_str(), &st) == 0) {
    const long long age = static_cast<long long>(now.tv_sec) - static_cast<long long>(st.st_mtim.tv_sec);
    if (age >= 0 && age < every_seconds) return 0;
  }
  // Claim this round first, so that processes writing at the same moment do not all list
  // the directory.
  const int fd = ::open(stamp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return 0;
  ::futimens(fd, nullptr);
  ::close(fd);
  return cache_trim_tree(dir, max_bytes);
}

}  // namespace quor
