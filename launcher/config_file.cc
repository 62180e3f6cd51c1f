/*
 * Reads quor.conf files into key, value and line number entries, and holds the rules for which
 * settings such a file may give. read_config_file first judges the file itself, then takes it line
 * by line through is_key and value_problem, stopping at the first fault with a message that names
 * path and line. value_problem sends web and server keys to web_setting_problem and the rest to
 * route_setting_problem. One table, kOwnerServerSettings, drives the checks on the server's
 * settings and the collecting of them from the environment.
 */
#include "launcher/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "common/conf_line.h"
#include "common/env.h"
#include "common/fd_io.h"
#include "common/ip_address.h"
#include "common/trusted_proxies.h"
#include "common/unique_fd.h"
#include "launcher/config_keys.h"
#include "launcher/file_trust.h"
#include "launcher/options.h"

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::size_t kConfigFileMax = 1024 * 1024;

// Returns a view into `s`, so the text behind it must outlive the result. Only spaces and tabs are
// cut; a line made of nothing else gives an empty view, which the reader skips.
std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool is_key(std::string_view key) {
  // The first character must be a letter, so "_PORT" and "9PORT" are refused although their
  // characters are allowed further on.
  if (key.empty() || key.size() > 96 || key[0] < 'A' || key[0] > 'Z') return false;
  for (char c : key) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// Why `value` cannot be the launcher's `key`, or none.
std::optional<std::string> value_problem(std::string_view key, std::string_view value) {
  // Refused whatever the value is, and the message leaves the value out, unlike the other messages
  // here.
  if (key == "QUOR_PASSWORD") {
    return std::string(
        "QUOR_PASSWORD does not belong in a settings file; put the password in a file "
        "only its owner may read and name that file with QUOR_PASSWORD_FILE");
  }
  // The digits are tested apart from the range, so "+80" or "80 " is refused whatever parse_port
  // makes of it.
  if (is_port_key(key) &&
      (value.find_first_not_of("0123456789") != std::string_view::npos || !port_valid(parse_port(value)))) {
    return std::string(key) + " must be a port from 1 to 65535, not '" + std::string(value) + "'";
  }
  // This asks whether parse_switch knew the word, not whether the switch is on: "0" gives a false
  // that is present, and passes.
  if (key == "QUOR_DEMO" && !parse_switch(value)) {
    return std::string("QUOR_DEMO must be 1 or 0 (yes/no, true/false, on/off), not '") + std::string(value) + "'";
  }
  // Ports and QUOR_DEMO have been judged by now and web_setting_problem has nothing against them.
  // Sending them there keeps them away from the route rules.
  if (is_port_key(key) || key == "QUOR_DEMO" || key.starts_with("SERVER_") || key == "QUOR_TRUSTED_PROXIES" ||
      key == "QUOR_WEB_LISTEN")
    return web_setting_problem(key, value);
  return route_setting_problem(key, value);
}

}  // namespace

namespace {

// The route server's own settings an owner may give the web daemon, each with the largest
// number it takes (0: a word of `words`).
struct ServerSetting {
  std::string_view key;
  int max;
  std::string_view words;
};
// A numeric setting needs only a row here to be checked, recognised and passed on. One that takes
// words also needs its words in server_setting_problem, because `words` is just the text of the
// message.
constexpr ServerSetting kOwnerServerSettings[] = {
    {"SERVER_MAX_ROUTES", 1024, ""},
    {"SERVER_MAX_CONNECTIONS", 4096, ""},
    {"SERVER_MAX_PEER_CONNECTIONS", 4096, ""},
    {"SERVER_MAX_PEER_REQUESTS", 1024, ""},
    {"SERVER_COMPRESSION", 0, "on, off, gzip or br"},
    {"SERVER_COMPRESSION_LEVEL", 9, ""},
};

std::optional<std::string> server_setting_problem(std::string_view key, std::string_view value) {
  for (const auto& setting : kOwnerServerSettings) {
    if (key != setting.key) continue;
    if (setting.max == 0) {
      for (std::string_view word : {"on", "off", "gzip", "br"})
        if (value == word) return std::nullopt;
      return std::string(key) + " must be " + std::string(setting.words) + ", not '" + std::string(value) + "'";
    }
    int n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // from_chars stops at the first character that does not fit, so `end` must reach the end of
    // the value: "12x" is refused. A number too big for int sets `ec`. For
    // SERVER_COMPRESSION_LEVEL, "9" passes and "10" does not.
    if (!value.empty() && ec == std::errc() && end == value.data() + value.size() && n >= 1 && n <= setting.max)
      return std::nullopt;
    return std::string(key) + " must be a number from 1 to " + std::to_string(setting.max) + ", not '" +
           std::string(value) + "'";
  }
  // From here on the key is refused in any case; these lines only choose the message that helps
  // the owner most.
  if (key == "SERVER_LISTEN") return std::string("SERVER_LISTEN is set with QUOR_WEB_LISTEN");
  if (key == "SERVER_TRUSTED_PROXIES") return std::string("SERVER_TRUSTED_PROXIES is set with QUOR_TRUSTED_PROXIES");
  for (std::string_view own : {"SERVER_SCRIPT_DIR", "SERVER_ROUTE_PREFIX", "SERVER_SCRIPT_TIMEOUT",
                               "SERVER_QUERY_STRING", "SERVER_IP_WHITELIST"}) {
    if (key == own) return std::string(key) + " is dravel-quor's own to set, not a setting of quor.conf";
  }
  return std::string(key) + " is not a setting of dravel-server that quor.conf may give";
}

}  // namespace

bool is_owner_server_key(std::string_view key) {
  for (const auto& setting : kOwnerServerSettings)
    if (key == setting.key) return true;
  return false;
}

// Builds KEY=VALUE strings from the environment in table order, leaving out what is unset or
// empty. The values are taken as they stand and not checked again here.
std::vector<std::string> owner_server_settings() {
  std::vector<std::string> settings;
  for (const auto& setting : kOwnerServerSettings) {
    const std::string key(setting.key);
    if (const char* value = std::getenv(key.c_str()); value && *value) settings.push_back(key + "=" + value);
  }
  return settings;
}

// None means no objection, which is also the answer for a key that has no rule here.
std::optional<std::string> web_setting_problem(std::string_view key, std::string_view value) {
  if (key.starts_with("SERVER_")) return server_setting_problem(key, value);
  if (key == "QUOR_TRUSTED_PROXIES" && !TrustedProxies::parse(value)) {
    return "QUOR_TRUSTED_PROXIES must list IP addresses and CIDR ranges (such as 127.0.0.1, 10.0.0.0/8, ::1), not '" +
           std::string(value) + "'";
  }
  if (key == "QUOR_WEB_LISTEN" && !canonical_ip_address(value)) {
    return "QUOR_WEB_LISTEN must be an IP address (such as 127.0.0.1, 0.0.0.0 or ::), not '" + std::string(value) + "'";
  }
  return std::nullopt;
}

bool is_port_key(std::string_view key) {
  return key == "QUOR_API_PORT" || key == "QUOR_WEB_PORT" || key == "QUOR_DEMO_PORT";
}

// Three answers: on, off, or none for a word it does not know. The empty string is off, and case
// matters, so "Yes" gives none.
std::optional<bool> parse_switch(std::string_view value) {
  for (auto on : {"1", "yes", "true", "on"}) {
    if (value == on) return true;
  }
  for (auto off : {"0", "no", "false", "off", ""}) {
    if (value == off) return false;
  }
  return std::nullopt;
}

// A missing file is no error and gives no entries. After any failure `error` is set and reading
// stops, with the entries before the bad line still in the result, so callers need to look at
// `error` first.
ConfigFile read_config_file(const std::string& path) {
  ConfigFile file{path, {}, std::nullopt};
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    if (errno != ENOENT) file.error = path + ": cannot be read (" + std::strerror(errno) + ")";
    return file;
  }
  struct stat st {};
  // The checks use the open descriptor, not the path, so they hold for the very file that is read
  // below even if the path is replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0) {
    file.error = path + ": cannot be read (" + std::strerror(errno) + ")";
    return file;
  }
  // Root's own devices (/dev/null: no settings at all) are read as they are.
  const bool root_device = S_ISCHR(st.st_mode) && st.st_uid == 0;
  if (!root_device) {
    if (!S_ISREG(st.st_mode)) {
      file.error = path + ": is not a regular file";
      return file;
    }
    if (auto why = others_may_write(st)) {
      file.error = path + ": " + *why +
                   "; a settings file names the programs that run, so only its owner or root "
                   "may write it (chmod go-w)";
      return file;
    }
  }
  std::istringstream in(read_upto(fd.get(), kConfigFileMax));
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    // Lets files with CRLF line ends work. trimmed() does not cut '\r', which would otherwise stay
    // at the end of the value.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const std::string_view line = trimmed(text);
    if (line.empty() || line.front() == '#') continue;
    auto fail = [&](const std::string& why) {
      file.error = path + ":" + std::to_string(number) + ": " + why;
      return file;
    };
    const auto entry = conf_line_parse(line);
    if (!entry) return fail("expected KEY=VALUE, found '" + std::string(line) + "'");
    const std::string_view key = entry->key;
    const std::string_view value = entry->value;
    if (!is_key(key)) {
      return fail("'" + std::string(key) + "' is not a setting name (upper-case letters, digits and _)");
    }
    if (auto why = value_problem(key, value)) return fail(*why);
    // These settings name programs to be run, so the program file is held to the same rule about
    // who may write as the settings file.
    if (key == "QUOR_SERVER_BIN" || key == "QUOR_FFPROBE_BIN" || key == "QUOR_FFMPEG_BIN") {
      if (auto why = others_may_write(std::string(value))) {
        return fail(std::string(key) + " names " + std::string(value) + ", which " + *why +
                    "; only its owner or root may write a program dravel-quor runs");
      }
    }
    bool seen = false;
    for (const auto& e : file.entries) seen = seen || e.key == key;
    if (!seen) file.entries.push_back({std::string(key), std::string(value), number});
  }
  return file;
}

std::string system_config_path() {
  if (auto path = env_text("QUOR_SYSTEM_CONFIG"); !path.empty()) return path;
  return "/etc/dravel-quor/quor.conf";
}

// None means that no user file applies: the system service has none, and without XDG_CONFIG_HOME
// or HOME there is no place to look. An empty variable counts as unset.
std::optional<std::string> user_config_path() {
  if (env_text("QUOR_SERVICE") == "system") return std::nullopt;
  if (auto xdg = env_text("XDG_CONFIG_HOME"); !xdg.empty()) return xdg + "/dravel-quor/quor.conf";
  if (auto home = env_text("HOME"); !home.empty()) return home + "/.config/dravel-quor/quor.conf";
  return std::nullopt;
}
