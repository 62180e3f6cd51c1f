/*
 * Answers setting lookups from the environment first, then from a table filled once from up to two
 * quor.conf files. A lookup that misses the environment triggers the loading, which hands the
 * files line by line to a parser that keeps the first definition of a key. The numeric lookups
 * build on the text one and turn unusable values into the caller's fallback.
 */
#include "api/core/config.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "api/core/files.h"

namespace quor::api {

namespace {

// The table as read from the files, private to this file: keys unique, in reading order.
std::vector<std::pair<std::string, std::string>> g_cfg;
bool g_cfg_loaded = false;
std::mutex g_cfg_mu;

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

void cfg_add_line(std::string_view line) {
  if (line.empty() || line[0] == '#' || line[0] == '\r' || line[0] == '\n') return;
  line = line.substr(0, line.find_first_of("\r\n"));
  const auto eq = line.find('=');
  if (eq == std::string_view::npos || eq == 0) return;
  const std::string_view key = trim_blanks(line.substr(0, eq));
  const std::string_view value = trim_blanks(line.substr(eq + 1));
  if (key.empty() || g_cfg.size() >= QUOR_CFG_MAX || key.size() > QUOR_CFG_KEY_MAX) return;
  for (const auto& entry : g_cfg)
    if (entry.first == key) return;
  // Key and value are views into a line buffer that the next read overwrites, so the table stores
  // copies. An empty value is stored too: K= in the first file hides K=1 in the second.
  g_cfg.emplace_back(key, value);
}

// Runs with g_cfg_mu held, so neither this nor cfg_load_file may lock it again.
void cfg_load_all() {
  g_cfg_loaded = true;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::string path = exe.string();
    const auto slash = path.rfind('/');
    // For /opt/q/bin/app this reads /opt/q/bin/quor.conf; it comes before the working directory's
    // file so that its keys win.
    if (slash != std::string::npos) cfg_load_file(path.substr(0, slash) + "/quor.conf");
  }
  cfg_load_file("quor.conf");
}

void cfg_ensure_loaded() {
  std::lock_guard lock(g_cfg_mu);
  if (!g_cfg_loaded) cfg_load_all();
}

}  // namespace

void cfg_load_file(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return;
  // Lines are read in pieces of at most 2047 bytes; the rest of a longer line is read
  // as further lines.
  char line[2048];
  while (std::fgets(line, sizeof line, f.get())) cfg_add_line(line);
}

std::optional<long long> quor_parse_ll(std::string_view text) {
  const std::string s(text);
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  // Without digits, as in "x" or "-", strtoll leaves end at the start; "30s" gives 30.
  if (end == s.c_str()) return std::nullopt;
  return v;  // saturated on overflow; callers check the range
}

std::optional<std::string> quor_config(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not promise.
  const std::string key(name);
  if (const char* env = std::getenv(key.c_str()); env && *env) return std::string(env);
  cfg_ensure_loaded();
  for (const auto& [k, v] : g_cfg)
    if (k == name) return v.empty() ? std::nullopt : std::optional<std::string>(v);
  return std::nullopt;
}

std::string quor_config(std::string_view name, std::string_view fallback) {
  auto v = quor_config(name);
  return v ? std::move(*v) : std::string(fallback);
}

int quor_config_int(std::string_view name, int fallback) {
  const auto text = quor_config(name);
  if (!text) return fallback;
  const auto v = quor_parse_ll(*text);
  // Checked before narrowing, so 2147483648 gives the fallback and not a wrapped negative number.
  if (!v || *v < INT_MIN || *v > INT_MAX) return fallback;
  return static_cast<int>(*v);
}

long long quor_config_positive(std::string_view name, long long fallback) {
  const auto text = quor_config(name);
  const auto v = text ? quor_parse_ll(*text) : std::nullopt;
  return v && *v > 0 ? *v : fallback;
}

void quor_config_prime() {
  cfg_ensure_loaded();
  quor_cache_dir();
  quor_data_dir();
}

void cfg_reset() {
  std::lock_guard lock(g_cfg_mu);
  g_cfg.clear();
  g_cfg_loaded = true;
}

std::size_t cfg_size() { return g_cfg.size(); }

}  // namespace quor::api
