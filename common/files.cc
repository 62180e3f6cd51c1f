/*
 * Wraps POSIX and stdio calls that make directories, read whole files and work out default
 * locations. Failures come back as false, none or a fallback path; quor_mkdir_p reports nothing.
 */
#include "common/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/env.h"

void quor_mkdir_p(std::string_view path) {
  if (path.empty()) return;
  std::string p(path);
  // Starts at 1 so that a leading "/" does not yield an empty component: "/a/b" makes "/a", then
  // "/a/b". Directories that already exist just make mkdir fail, which is ignored.
  for (std::size_t i = 1; i < p.size(); ++i) {
    if (p[i] != '/' && p[i] != '\\') continue;
    ::mkdir(p.substr(0, i).c_str(), 0755);
  }
  ::mkdir(p.c_str(), 0755);
}

bool quor_isdir(std::string_view path) {
  struct stat st {};
  return !path.empty() && ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> quor_read_file(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return std::nullopt;
  struct stat st {};
  // Checked on the open descriptor, so the file tested is the file read.
  if (::fstat(::fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return std::nullopt;
  const long size = std::ftell(f.get());
  if (size < 0 || size >= 0x80000000L) return std::nullopt;
  std::rewind(f.get());
  std::string data(static_cast<std::size_t>(size), '\0');
  // Keeps only the bytes really read, in case the file shrank after it was sized.
  data.resize(std::fread(data.data(), 1, data.size(), f.get()));
  return data;
}

namespace {

std::string fallback_root() { return "/tmp/dravel-quor-" + std::to_string(::getuid()); }

}  // namespace

std::string quor_default_data_dir() {
  // env_text gives "" for unset variables too, so an empty setting falls through to the next
  // choice.
  if (auto xdg = env_text("XDG_DATA_HOME"); !xdg.empty()) return xdg + "/dravel-quor/data";
  if (auto home = env_text("HOME"); !home.empty()) return home + "/.local/share/dravel-quor/data";
  return fallback_root() + "/data";
}

std::string quor_default_cache_dir() {
  if (auto xdg = env_text("XDG_CACHE_HOME"); !xdg.empty()) return xdg + "/dravel-quor";
  if (auto home = env_text("HOME"); !home.empty()) return home + "/.cache/dravel-quor";
  return fallback_root() + "/cache";
}

std::string quor_exe_dir() {
  std::array<char, 4096> path{};
  // readlink adds no terminator, so the string below is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return ".";
  std::string dir(path.data(), static_cast<std::size_t>(n));
  const auto slash = dir.rfind('/');
  dir = slash == std::string::npos ? "" : dir.substr(0, slash);
  return dir.empty() ? "." : dir;
}
