/*
 * Finds the launcher's programs, route directories, and data and cache directories by trying
 * places in a fixed order and taking the first that fits. An explicit path comes first, then an
 * environment variable that is not empty, then the built-in places. Candidates found by searching
 * are tested on disk, while explicit and environment paths are returned without a test.
 */
#include "launcher/locate.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "common/files.h"

namespace {

// An execute bit for owner, group or others is enough, so true does not mean that the current user
// may run the file. Symbolic links are followed.
bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

std::string join(std::string_view dir, std::string_view name) {
  std::string path(dir);
  path += '/';
  path += name;
  return path;
}

std::optional<std::string> env_nonempty(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

}  // namespace

std::string exe_dir() { return quor_exe_dir(); }

std::optional<std::string> find_server(const std::optional<std::string>& explicit_path, const std::string& exe_dir) {
  // Presence alone decides: an explicit path is returned even when it is empty, whereas an empty
  // QUOR_SERVER_BIN counts as not set.
  if (explicit_path) return explicit_path;
  if (auto env = env_nonempty("QUOR_SERVER_BIN")) return env;
  return find_program(SERVER_NAME, exe_dir);
}

std::optional<std::string> find_program(std::string_view name, const std::string& exe_dir) {
  if (auto next_to_me = join(exe_dir, name); is_executable_file(next_to_me)) return next_to_me;
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  std::size_t start = 0;
  // For "/a::/b" the pieces are "/a", "" and "/b". The empty piece is skipped instead of standing
  // for the current directory, and after the last one start is 7, past the size of 6, which ends
  // the loop.
  while (start <= path.size()) {
    auto end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view dir = std::string_view(path).substr(start, end - start);
    if (!dir.empty()) {
      if (auto candidate = join(dir, name); is_executable_file(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> find_route_dir(const std::string& exe_dir, std::string_view kind) {
  const std::string checkout = "dravel-quor-" + std::string(kind);
  const std::string candidates[] = {
      join(exe_dir, kind),
      join(exe_dir, checkout),
      join(exe_dir + "/../lib/dravel-quor", checkout),
      join(exe_dir + "/../share/dravel-quor", checkout),
      join("/codebases", checkout),
      join("/usr/local/share/dravel-quor", checkout),
      join("/usr/local/share/dravel", checkout),
      join("/opt/dravel-quor", checkout),
  };
  for (const auto& dir : candidates) {
    if (quor_isdir(dir)) return dir;
  }
  return std::nullopt;
}

int count_routes(const std::string& dir) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
  if (!d) return 0;
  int count = 0;
  while (const dirent* entry = ::readdir(d.get())) {
    const std::string_view name = entry->d_name;
    if (name == "dravel-quor") continue;
    // The entries "." and ".." need no test of their own, because directories are not regular
    // files.
    if (is_executable_file(join(dir, name))) ++count;
  }
  return count;
}

std::string drop_trailing_slash(std::string path) {
  // The size test keeps "/" whole and also guards back(), which an empty string does not allow.
  // "/data//" loses one slash and becomes "/data/".
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string launcher_data_dir(const std::optional<std::string>& explicit_dir) {
  if (explicit_dir) return drop_trailing_slash(*explicit_dir);
  // value_or() evaluates its argument first, so the default is worked out even when the variable
  // is set.
  return drop_trailing_slash(env_nonempty("QUOR_DATA_DIR").value_or(quor_default_data_dir()));
}

std::string launcher_cache_dir(const std::optional<std::string>& explicit_dir) {
  if (explicit_dir) return drop_trailing_slash(*explicit_dir);
  return drop_trailing_slash(env_nonempty("QUOR_CACHE_DIR").value_or(quor_default_cache_dir()));
}
