// The launcher's settings, merged from the command line, the environment, the user's and the
// machine's configuration files and the defaults, in that order of precedence; the table
// `dravel-quor config` prints; and where the web password comes from.
//
// The files act as an environment of lower rank: each of their settings is put into the
// launcher's environment unless it is already there (the user's file before the machine's),
// so the daemons and their routes see every setting of the files too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "launcher/options.h"

struct SettingRow {
  std::string key;
  std::string value;
  std::string origin;  // "command line", "environment", "<file>:<line>", "default", ...
};

struct LauncherSettings {
  RunOptions options;                // the command line's options, completed by the rest
  std::vector<SettingRow> rows;      // every effective setting (never the password)
  std::string password_origin;       // where the web password comes from; empty: nowhere
  std::optional<std::string> error;  // a bad file line or value, ready to print
};

// Reads the configuration files into the environment and completes `command_line`.
LauncherSettings load_settings(const RunOptions& command_line);

// The web password, first found: -P, --password-file, QUOR_PASSWORD, QUOR_PASSWORD_FILE
// from the environment, the systemd credential $CREDENTIALS_DIRECTORY/password, then
// QUOR_PASSWORD_FILE from a configuration file. An empty password when none is set; none
// (with the reason) when a password file cannot be used.
struct PasswordLookup {
  std::optional<std::string> password;
  std::string origin;
  std::string error;
};
PasswordLookup find_password(const RunOptions& o);

// The rows as `dravel-quor config` prints them: KEY=VALUE and its origin as a comment, so
// the output reads as a configuration file itself.
std::string settings_text(const LauncherSettings& s);
