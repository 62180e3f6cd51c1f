// Settings of an API route: the environment first, then quor.conf next to the executable,
// then quor.conf in the working directory (first definition wins). The files are read once
// per process, under a lock, so worker threads may ask for settings too. The table is private
// to config.cc: the web routes keep a table of their own (web/core/config.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor::api {

// The configuration table as read from the files: keys unique, in reading order.
inline constexpr std::size_t QUOR_CFG_MAX = 96;
inline constexpr std::size_t QUOR_CFG_KEY_MAX = 96;

// The value of setting `name`, when set and not empty.
std::optional<std::string> quor_config(std::string_view name);
// The value of setting `name`, or `fallback` when it is absent or empty.
std::string quor_config(std::string_view name, std::string_view fallback);
// Setting `name` as a base-10 int (leading space and sign allowed, trailing text ignored);
// `fallback` when absent, without digits or outside the 32-bit range.
int quor_config_int(std::string_view name, int fallback);
// Setting `name` as a positive 64-bit count (sizes in bytes); `fallback` when absent,
// without digits, zero or negative.
long long quor_config_positive(std::string_view name, long long fallback);
// Loads the files and resolves (and creates) the cache and data directories.
void quor_config_prime();

// Reads one quor.conf into the table; exposed for tests. Missing file: nothing happens.
void cfg_load_file(const std::string& path);
// Empties the table and counts it as loaded, so tests can feed it file by file; and the
// number of entries it holds.
void cfg_reset();
std::size_t cfg_size();
// Parses an int the way settings are parsed; none without digits or out of range.
std::optional<long long> quor_parse_ll(std::string_view text);

}  // namespace quor::api
