#include "common/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>

#include "common/fd_io.h"
#include "common/unique_fd.h"

namespace {

// Threads of one process share the process id, so they would share a temporary name for
// the same final path: such writes wait for each other.
class SamePathTurn {
 public:
  explicit SamePathTurn(const std::string& path) : path_(path) {
    std::unique_lock lock(mu());
    cv().wait(lock, [&] { return !busy().contains(path_); });
    busy().insert(path_);
  }
  ~SamePathTurn() {
    {
      std::lock_guard lock(mu());
      busy().erase(path_);
    }
    cv().notify_all();
  }
  SamePathTurn(const SamePathTurn&) = delete;
  SamePathTurn& operator=(const SamePathTurn&) = delete;

 private:
  static std::mutex& mu() {
    static std::mutex m;
    return m;
  }
  static std::condition_variable& cv() {
    static std::condition_variable c;
    return c;
  }
  static std::set<std::string>& busy() {
    static std::set<std::string> s;
    return s;
  }
  const std::string& path_;
};

// The directory that holds `path`, for syncing the rename.
std::string parent_dir(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool fail(FileReplaceFailure* failure, FileReplaceFailure::Step step, int error) {
  if (failure) *failure = {step, error};
  return false;
}

}  // namespace

std::string quor_replace_temp_path(const std::string& path) { return path + ".tmp" + std::to_string(::getpid()); }

bool quor_replace_file(const std::string& path, std::initializer_list<std::string_view> pieces,
                       FileDurability durability, FileReplaceFailure* failure) {
  using Step = FileReplaceFailure::Step;
  const std::string temp = quor_replace_temp_path(path);
  SamePathTurn turn(path);
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return fail(failure, Step::create, errno);
  bool written = true;
  for (const std::string_view piece : pieces) written = written && write_all(fd.get(), piece);
  if (written && durability == FileDurability::only_copy) written = ::fsync(fd.get()) == 0;
  if (!written || ::close(fd.release()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(failure, Step::write, error);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(failure, Step::replace, error);
  }
  if (durability == FileDurability::only_copy) {
    // The new file is in place either way; the directory's sync keeps the rename over a crash.
    if (UniqueFd dir(::open(parent_dir(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir) ::fsync(dir.get());
  }
  if (failure) *failure = {};
  return true;
}
