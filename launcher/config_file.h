// The launcher's configuration files: /etc/dravel-quor/quor.conf for the machine and
// $XDG_CONFIG_HOME/dravel-quor/quor.conf for the user, in the KEY=VALUE format the routes
// read. Unlike a route, which skips what it cannot read, the launcher refuses a bad line and
// names its file and line, so that a typing error never goes unnoticed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ConfigEntry {
  std::string key;
  std::string value;
  int line = 0;
};

struct ConfigFile {
  std::string path;
  std::vector<ConfigEntry> entries;  // in file order; a repeated key keeps its first line
  std::optional<std::string> error;  // "<path>:<line>: <why>"; none when the file is good
};

// Reads one file. A file that does not exist gives no entries and no error.
//
// Lines are read as the web routes read them (common/conf_line.h): blank lines and lines
// whose first non-blank byte is "#" are comments; every other line is KEY=VALUE with blanks
// around both, and double quotes around the value, dropped. A key is upper-case ASCII
// letters, digits and "_", beginning with a letter, and must be a setting of dravel-quor;
// every value must be of its setting's kind (a comment after a value is an error, not a
// comment). QUOR_PASSWORD is refused: a password belongs in a file of its own
// (QUOR_PASSWORD_FILE), never in a file of settings. A file, or a program it names
// (QUOR_SERVER_BIN, QUOR_FFPROBE_BIN, QUOR_FFMPEG_BIN), that someone other than its owner or root may write
// is refused as a whole.
ConfigFile read_config_file(const std::string& path);

// QUOR_SYSTEM_CONFIG when set and not empty (tests, and machines that keep it elsewhere),
// else /etc/dravel-quor/quor.conf.
std::string system_config_path();
// $XDG_CONFIG_HOME/dravel-quor/quor.conf, else $HOME/.config/dravel-quor/quor.conf; none
// without either, and none for the machine's service (QUOR_SERVICE=system, which the system
// unit sets): its HOME is its own writable state directory, and only the machine's file
// may configure it.
std::optional<std::string> user_config_path();

// Why `value` cannot be `key`, one of the web daemon's settings that the launcher passes on
// to the route server (QUOR_TRUSTED_PROXIES, QUOR_WEB_LISTEN and the SERVER_ limits and
// compression an owner may set), or none; checked in the files and in the environment
// alike. Every other SERVER_ key is refused: the launcher sets those itself, or they have a
// QUOR_ name.
std::optional<std::string> web_setting_problem(std::string_view key, std::string_view value);
// The SERVER_ settings of the owner's (SERVER_MAX_ROUTES, SERVER_MAX_CONNECTIONS,
// SERVER_MAX_PEER_CONNECTIONS, SERVER_MAX_PEER_REQUESTS, SERVER_COMPRESSION,
// SERVER_COMPRESSION_LEVEL) found in the environment, as KEY=VALUE for the web daemon.
std::vector<std::string> owner_server_settings();
bool is_owner_server_key(std::string_view key);

// The launcher's port settings and its on/off switch, as their values must read.
bool is_port_key(std::string_view key);
std::optional<bool> parse_switch(std::string_view value);
