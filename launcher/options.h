// The launcher's command line for running and probing the daemons: the options, their
// parsing and the usage text. (login, whoami and logout read their own arguments.)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int DEFAULT_API_PORT = 8153;
inline constexpr int DEFAULT_WEB_PORT = 8154;
inline constexpr int DEFAULT_DEMO_PORT = 8155;

struct RunOptions {
  std::string password;                           // -P; empty when not given
  std::optional<std::string> password_file;       // --password-file, else QUOR_PASSWORD_FILE
  bool password_file_from_settings_file = false;  // QUOR_PASSWORD_FILE came from a quor.conf
  int api_port = DEFAULT_API_PORT;
  int web_port = DEFAULT_WEB_PORT;
  std::optional<std::string> api_dir, web_dir, server_bin, data_dir, cache_dir;
  bool api_only = false;
  bool web_only = false;
  bool status = false;
  bool demo = false;  // run dravel-demo as the upstream services
  int demo_port = DEFAULT_DEMO_PORT;
  std::optional<std::string> chaos;  // --chaos <seed>: the demo sends records as a real catalogue does
  std::optional<std::string> scale;  // --scale <n>: the demo catalogue n times its size
  // The settings the command line gave, by their setting names (QUOR_WEB_PORT for -p, ...):
  // the command line wins over the environment and the configuration files.
  std::vector<std::string> given;
  bool gave(std::string_view key) const;
};

enum class ParseOutcome { ok, help, version, bad_argument, bad_port };

struct ParseResult {
  ParseOutcome outcome = ParseOutcome::ok;
  RunOptions options;
  std::string bad_argument;  // for bad_argument
};

// Reads the arguments after the program name. Help and version end the parse where they
// stand; a later option overrides an earlier one.
ParseResult parse_run_args(const std::vector<std::string_view>& args);

// A port as atoi reads it: leading blanks and sign, then digits; no digits give 0.
long long parse_port(std::string_view text);
bool port_valid(long long port);

std::string usage_text(std::string_view program);

// Overwrites the values of -P/--password in the process's argument list, so the password
// does not stay visible to other users (ps) for the launcher's whole life.
void wipe_password_arguments(int argc, char** argv);
