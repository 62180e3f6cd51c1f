/*
 * Maps a decoded request path to an executable file below one directory. Malformed and overlong
 * paths are turned away first; then the prefix is stripped, "index" is added for a folder, and the
 * name is checked both as text and on disk. An empty string from the lookup means no route and
 * leads to one more try with "_fallback".
 */
#include "server/route_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <optional>

namespace {

// Never served even when they sit at the top of the route directory.
constexpr std::array<std::string_view, 2> kNotRoutes = {"dravel-quor", "dravel-server"};

bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

bool is_route_name(std::string_view segment) {
  if (segment.empty() || segment.front() == '.') return false;
  for (char c : segment) {
    if (!is_name_byte(c)) return false;
  }
  return true;
}

// True when some segment of `path` is "." or "..", the classic ways out of a directory.
bool has_dot_segment(std::string_view path) {
  std::size_t start = 0;
  // "<=" lets the empty segment after a final "/" be visited too; substr accepts a start equal to
  // the size.
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const auto segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

// Paths that are refused outright rather than looked up.
bool is_bad_path(std::string_view path) {
  if (path.empty() || path.front() != '/') return true;
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return has_dot_segment(path);
}

}  // namespace

RouteDirectory::RouteDirectory(std::string real_dir, std::string prefix)
    : dir_(std::move(real_dir)), prefix_(std::move(prefix)) {
  // The final "/" matters for the prefix test in executable(): without it, "/srv/routes-old/x"
  // would pass as lying under "/srv/routes".
  if (dir_.empty() || dir_.back() != '/') dir_ += '/';
}

RouteMatch RouteDirectory::find(std::string_view path) const {
  RouteMatch match;
  if (is_bad_path(path)) {
    match.kind = RouteMatch::Kind::BadPath;
    return match;
  }
  if (path.size() > kMaxRoutePath) {
    match.kind = RouteMatch::Kind::TooLong;
    return match;
  }

  std::optional<std::string> relative;
  if (path.starts_with(prefix_)) {
    relative = path.substr(prefix_.size());
  } else if (path.size() + 1 == prefix_.size() && prefix_.starts_with(path)) {
    relative = "";  // the prefix without its last "/": "/api" under "/api/"
  }
  if (relative) {
    // Under the prefix "/api/", "/api/" gives "index" and "/api/a/" gives "a/index".
    if (relative->empty() || relative->back() == '/') *relative += "index";
    match.executable = executable(*relative);
  }
  if (match.executable.empty()) {
    match.executable = executable("_fallback");
    match.fallback = true;
  }
  match.kind = match.executable.empty() ? RouteMatch::Kind::NotFound : RouteMatch::Kind::Route;
  return match;
}

std::string RouteDirectory::executable(std::string_view relative) const {
  std::size_t start = 0;
  while (true) {
    const auto end = relative.find('/', start);
    // For the last segment end is npos and substr stops at the end of the text. An empty segment,
    // as in "a//b", is refused.
    if (!is_route_name(relative.substr(start, end - start))) return {};
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  for (auto name : kNotRoutes) {
    if (relative == name) return {};
  }

  const std::string candidate = dir_ + std::string(relative);
  char real[PATH_MAX];
  // realpath resolves symbolic links and fails for a missing file, so the test below judges where
  // the file really lies, not how it was named.
  if (!realpath(candidate.c_str(), real)) return {};
  const std::string_view resolved(real);
  if (!resolved.starts_with(dir_) || resolved.size() == dir_.size()) return {};
  struct stat st {};
  // The file type is checked as well because directories usually carry the execute bit too.
  if (stat(real, &st) != 0 || !S_ISREG(st.st_mode) || access(real, X_OK) != 0) return {};
  return std::string(resolved);
}
