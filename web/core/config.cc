#include "web/core/config.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/conf_line.h"
#include "common/files.h"

extern char** environ;

namespace quor::web {

namespace {

// The table, private to this file: (name, value) pairs in reading order.
std::vector<std::pair<std::string, std::string>> g_cfg;
bool g_cfg_loaded = false;

bool env_name_ok(std::string_view name) {
  if (name.empty() || name.size() > QUOR_WEB_CFG_NAME_MAX) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

const std::string* find(std::string_view name) {
  for (const auto& [n, v] : g_cfg)
    if (n == name) return &v;
  return nullptr;
}

// Room is kept for the process's own settings: an entry beyond QUOR_WEB_CFG_MAX is taken
// only when `always` (the QUOR_ names of the environment, which the launcher adds after
// everything it inherited and which must never be pushed out by the owner's variables).
void add(std::string_view name, std::string_view value, bool always = false) {
  if (g_cfg.size() >= QUOR_WEB_CFG_MAX && !always) return;
  if (name.empty() || name.size() > QUOR_WEB_CFG_NAME_MAX || find(name)) return;
  g_cfg.emplace_back(std::string(name), std::string(value));
}

void parse_line(std::string_view line) {
  const auto entry = conf_line_parse(line);
  if (entry && !entry->key.empty()) add(entry->key, entry->value);
}

void parse_file(std::string_view text) {
  while (!text.empty()) {
    const auto end = text.find_first_of("\r\n");
    parse_line(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// quor.conf beside the running executable; none when the path is unknown or unreadable.
std::optional<std::string> read_conf_beside_exe() {
  char path[260];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::nullopt;
  std::string p(path, static_cast<std::size_t>(n));
  const auto slash = p.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  p.resize(slash + 1);
  p += "quor.conf";
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void cfg_load_from(char* const* env, std::optional<std::string_view> file_text) {
  g_cfg.clear();
  g_cfg_loaded = true;
  // The QUOR_ settings first and always, then the rest of the environment while room is left.
  for (const bool ours : {true, false}) {
    for (char* const* e = env; e && *e; ++e) {
      const std::string_view entry(*e);
      const auto eq = entry.find('=');
      if (eq == std::string_view::npos) continue;
      const std::string_view name = entry.substr(0, eq);
      if (name.starts_with("QUOR_") == ours && env_name_ok(name)) add(name, entry.substr(eq + 1), ours);
    }
  }
  if (file_text) parse_file(*file_text);
}

void cfg_load() {
  if (g_cfg_loaded) return;
  const auto file = read_conf_beside_exe();
  cfg_load_from(environ, file ? std::optional<std::string_view>(*file) : std::nullopt);
}

std::optional<std::string> quor_config_opt(std::string_view name) {
  cfg_load();
  if (const std::string* v = find(name)) return *v;
  return std::nullopt;
}

std::string quor_config(std::string_view name, std::string_view fallback) {
  return quor_config_opt(name).value_or(std::string(fallback));
}

int quor_config_int(std::string_view name, int fallback) {
  const auto v = quor_config_opt(name);
  if (!v || v->empty()) return fallback;
  errno = 0;
  char* end = nullptr;
  const long n = std::strtol(v->c_str(), &end, 10);
  if (end == v->c_str()) return fallback;
  if (n > INT_MAX) return INT_MAX;  // out of int range: clamp rather than wrap
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

std::string quor_web_data_dir() { return quor_config("QUOR_DATA_DIR", quor_default_data_dir()); }

std::size_t cfg_size() { return g_cfg.size(); }

}  // namespace quor::web
