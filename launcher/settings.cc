/*
 * Merges the sources of the launcher's settings and records where each value came from.
 * load_settings() notes the environment first, adds file entries that are not there yet, then
 * systemd's directories, and only then walks the launcher's keys to complete the options and build
 * the rows. The origin map ties these steps together: a key already in it is not taken from a
 * lower source. The password is looked up last, on the completed options. Loading changes the
 * process environment, and on an error it returns early with the rest of the result incomplete.
 */
#include "launcher/settings.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include <unistd.h>

#include "common/env.h"
#include "launcher/config_file.h"
#include "launcher/locate.h"
#include "launcher/password_file.h"

extern char** environ;

namespace {

constexpr const char* kCommandLine = "command line";
// More than a label: load_settings() compares origins with this text to tell environment settings
// from those of files.
constexpr const char* kEnvironment = "environment";
constexpr const char* kDefault = "default";

// The launcher's own settings, in the order `config` shows them.
constexpr const char* kLauncherKeys[] = {
    "QUOR_API_PORT", "QUOR_WEB_PORT",   "QUOR_DEMO",     "QUOR_DEMO_PORT", "QUOR_API_DIR",
    "QUOR_WEB_DIR",  "QUOR_SERVER_BIN", "QUOR_DATA_DIR", "QUOR_CACHE_DIR", "QUOR_PASSWORD_FILE",
};
// Never listed: the password, where the machine's file lives, and whether this is its service.
constexpr const char* kUnlisted[] = {"QUOR_PASSWORD", "QUOR_SYSTEM_CONFIG", "QUOR_SERVICE"};

bool is_launcher_key(std::string_view key) {
  return std::find(std::begin(kLauncherKeys), std::end(kLauncherKeys), key) != std::end(kLauncherKeys);
}

bool is_unlisted(std::string_view key) {
  return std::find(std::begin(kUnlisted), std::end(kUnlisted), key) != std::end(kUnlisted);
}

// A variable that is set but empty gives nothing, as if it were unset.
std::optional<std::string> env_value(const std::string& key) {
  const char* v = std::getenv(key.c_str());
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

// The command line's value of a launcher setting, as text.
std::string command_line_value(const RunOptions& o, std::string_view key) {
  if (key == "QUOR_API_PORT") return std::to_string(o.api_port);
  if (key == "QUOR_WEB_PORT") return std::to_string(o.web_port);
  if (key == "QUOR_DEMO") return o.demo ? "1" : "0";
  if (key == "QUOR_DEMO_PORT") return std::to_string(o.demo_port);
  auto text = [](const std::optional<std::string>& v) { return v.value_or(""); };
  if (key == "QUOR_API_DIR") return text(o.api_dir);
  if (key == "QUOR_WEB_DIR") return text(o.web_dir);
  if (key == "QUOR_SERVER_BIN") return text(o.server_bin);
  if (key == "QUOR_DATA_DIR") return text(o.data_dir);
  if (key == "QUOR_CACHE_DIR") return text(o.cache_dir);
  // Reached for QUOR_PASSWORD_FILE, the one entry of kLauncherKeys not tested above. A key added
  // to that list needs its own test here, or it would show the password file's path.
  return text(o.password_file);
}

std::string default_value(std::string_view key) {
  if (key == "QUOR_API_PORT") return std::to_string(DEFAULT_API_PORT);
  if (key == "QUOR_WEB_PORT") return std::to_string(DEFAULT_WEB_PORT);
  if (key == "QUOR_DEMO") return "0";
  if (key == "QUOR_DEMO_PORT") return std::to_string(DEFAULT_DEMO_PORT);
  if (key == "QUOR_API_DIR" || key == "QUOR_WEB_DIR") {
    // The "(not found)" text goes only into the table; load_settings() does not copy defaults into
    // the options.
    return find_route_dir(exe_dir(), key == "QUOR_API_DIR" ? "api" : "web").value_or("(not found)");
  }
  if (key == "QUOR_SERVER_BIN") return find_server(std::nullopt, exe_dir()).value_or("(not found)");
  if (key == "QUOR_DATA_DIR") return launcher_data_dir();
  if (key == "QUOR_CACHE_DIR") return launcher_cache_dir();
  return "";
}

// Takes a setting the command line left open from the environment (where the files are by
// now); false when its value is not valid there.
bool complete_option(RunOptions& o, const std::string& key, const std::string& value) {
  if (is_port_key(key)) {
    // The range is checked on the long long, before the cast, so an oversized number cannot wrap
    // into a valid port.
    const long long port = parse_port(value);
    if (!port_valid(port)) return false;
    (key == "QUOR_API_PORT" ? o.api_port : key == "QUOR_WEB_PORT" ? o.web_port : o.demo_port) = static_cast<int>(port);
  } else if (key == "QUOR_DEMO") {
    const auto on = parse_switch(value);
    if (!on) return false;
    o.demo = *on;
  } else if (key == "QUOR_API_DIR") {
    o.api_dir = value;
  } else if (key == "QUOR_WEB_DIR") {
    o.web_dir = value;
  } else if (key == "QUOR_PASSWORD_FILE") {
    o.password_file = value;
  }
  // QUOR_SERVER_BIN, QUOR_DATA_DIR and QUOR_CACHE_DIR are read from the environment where
  // they are used, as they always were.
  return true;
}

}  // namespace

LauncherSettings load_settings(const RunOptions& command_line) {
  LauncherSettings s;
  s.options = command_line;
  RunOptions& o = s.options;

  // Where each setting came from, by key.
  std::map<std::string, std::string> origin;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry = *e;
    const auto eq = entry.find('=');
    // "A=1" is recorded, since 2 is below its size of 3; "A=" is not, since 2 equals its size.
    if (eq != std::string_view::npos && eq + 1 < entry.size()) origin[std::string(entry.substr(0, eq))] = kEnvironment;
  }
  std::vector<std::string> file_keys;
  std::vector<ConfigFile> files;
  // The user's file goes in first because the first origin recorded for a key wins below.
  if (auto user = user_config_path()) files.push_back(read_config_file(*user));
  files.push_back(read_config_file(system_config_path()));
  for (const auto& file : files) {
    // Files are applied one at a time, so an error in the machine's file is returned after the
    // user's entries have already reached the environment.
    if (file.error) {
      s.error = *file.error;
      return s;
    }
    for (const auto& entry : file.entries) {
      if (origin.contains(entry.key)) continue;
      origin[entry.key] = file.path + ":" + std::to_string(entry.line);
      file_keys.push_back(entry.key);
      ::setenv(entry.key.c_str(), entry.value.c_str(), 0);
      // find_password() ranks a path from a file below the systemd credential, but one from the
      // environment above it. Once complete_option() has stored the path, this flag is what tells
      // the two apart.
      if (entry.key == "QUOR_PASSWORD_FILE" && !command_line.gave(entry.key)) o.password_file_from_settings_file = true;
    }
  }
  // A service's own directories come next, before the built-in defaults.
  for (auto [key, systemd_key] :
       {std::pair{"QUOR_DATA_DIR", "STATE_DIRECTORY"}, {"QUOR_CACHE_DIR", "CACHE_DIRECTORY"}}) {
    if (origin.contains(key)) continue;
    if (auto dirs = env_value(systemd_key)) {
      // "/a:/b" gives "/a"; without a colon find() returns npos and the whole text is kept.
      const std::string first = dirs->substr(0, dirs->find(':'));  // several are joined by ":"
      ::setenv(key, first.c_str(), 1);
      origin[key] = std::string("systemd ") +
                    (std::string_view(systemd_key) == "STATE_DIRECTORY" ? "StateDirectory" : "CacheDirectory");
    }
  }

  // The web daemon's settings from the environment, checked as the files' are.
  for (const auto& [key, from] : origin) {
    // File entries carry "path:line" as their origin and are skipped here.
    if (from != kEnvironment ||
        !(key.starts_with("SERVER_") || key == "QUOR_TRUSTED_PROXIES" || key == "QUOR_WEB_LISTEN"))
      continue;
    if (auto problem = web_setting_problem(key, env_text(key.c_str()))) {
      s.error = *problem;
      return s;
    }
  }

  for (const char* key : kLauncherKeys) {
    std::string value;
    std::string from;
    // The options already hold these values, so they are only listed. Values from the environment
    // or a file must pass complete_option() first.
    if (command_line.gave(key)) {
      value = command_line_value(command_line, key);
      from = kCommandLine;
    } else if (auto v = env_value(key)) {
      value = *v;
      from = origin.contains(key) ? origin[key] : kEnvironment;
      if (!complete_option(o, key, value)) {
        // Of the launcher's keys only the ports and QUOR_DEMO can be refused, so for the
        // environment the port message fits unless the key is QUOR_DEMO, which replaces it below.
        s.error = from == kEnvironment ? "invalid port" : from + ": " + key + " is not valid: '" + value + "'";
        if (from == kEnvironment && std::string_view(key) == "QUOR_DEMO")
          s.error = "QUOR_DEMO must be 1 or 0, not '" + value + "'";
        return s;
      }
    } else {
      value = default_value(key);
      from = kDefault;
    }
    s.rows.push_back({key, value, from});
  }

  // Everything else the routes read: the files' settings and the QUOR_ environment.
  std::set<std::string> others(file_keys.begin(), file_keys.end());
  // Environment variables count only with the QUOR_ prefix, while file keys are listed whatever
  // their name. The set drops duplicates and sorts the rows by key.
  for (const auto& [key, from] : origin) {
    if (key.starts_with("QUOR_") && from == kEnvironment) others.insert(key);
  }
  for (const auto& key : others) {
    if (is_launcher_key(key) || is_unlisted(key)) continue;
    s.rows.push_back({key, env_text(key.c_str()), origin[key]});
  }

  const PasswordLookup password = find_password(o);
  // An empty password and an unusable password file both leave the origin empty; the lookup's
  // error text is not passed on from here.
  s.password_origin = password.password && !password.password->empty() ? password.origin : "";
  return s;
}

// Tries the sources from highest to lowest rank and stops at the first that is present. A password
// file that is present but cannot be used ends the search with its error, so a lower source never
// silently takes its place.
PasswordLookup find_password(const RunOptions& o) {
  auto from_file = [](const std::string& path, std::string origin,
                      PasswordFileKind kind = PasswordFileKind::owner_only) -> PasswordLookup {
    auto read = read_password_file(path, kind);
    if (!read.password) return {std::nullopt, std::move(origin), read.error};
    return {std::move(read.password), std::move(origin), {}};
  };
  if (!o.password.empty()) return {o.password, "command line (-P)", {}};
  // load_settings() may have filled password_file from elsewhere, so gave() is needed to know that
  // the path was typed on the command line.
  if (o.password_file && o.gave("QUOR_PASSWORD_FILE"))
    return from_file(*o.password_file, "command line (--password-file)");
  if (auto env = env_value("QUOR_PASSWORD")) return {*env, "environment (QUOR_PASSWORD)", {}};
  if (o.password_file && !o.password_file_from_settings_file) {
    return from_file(*o.password_file, "environment (QUOR_PASSWORD_FILE)");
  }
  if (auto credentials = env_value("CREDENTIALS_DIRECTORY")) {
    const std::string path = *credentials + "/password";
    // Only existence is tested: without the file the search goes on, but one that exists and
    // cannot be read is reported as an error.
    if (::access(path.c_str(), F_OK) == 0)
      return from_file(path, "systemd credential (" + path + ")", PasswordFileKind::systemd_credential);
  }
  if (o.password_file) return from_file(*o.password_file, "QUOR_PASSWORD_FILE");
  // No source at all is not a failure: the password is an empty string, whereas nullopt means a
  // file could not be used.
  return {std::string(), {}, {}};
}

// Works from the rows and the password's origin and leaves options alone, since those may hold the
// password itself.
std::string settings_text(const LauncherSettings& s) {
  std::string text;
  for (const auto& row : s.rows) text += row.key + "=" + row.value + "  # " + row.origin + "\n";
  text += s.password_origin.empty() ? "# password: not set\n"
                                    : "# password: set, from " + s.password_origin + " (never shown)\n";
  return text;
}
