// Settings of a web route: one table filled once per process, from the environment first
// (names of upper-case letters, digits and "_"; the QUOR_ names before all others and
// never dropped for want of room) and then from quor.conf next to the executable. The
// first definition of a name wins; a name set to "" counts as present.
// A web route is single-threaded, so the table takes no lock.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor::web {

inline constexpr std::size_t QUOR_WEB_CFG_MAX = 64;
inline constexpr std::size_t QUOR_WEB_CFG_NAME_MAX = 96;

// Fills the table once per process; later calls do nothing.
void cfg_load();
// Empties the table and fills it from `env` (a null-terminated "NAME=value" list) and the
// text of a quor.conf (none: no file). Used by cfg_load and by tests.
void cfg_load_from(char* const* env, std::optional<std::string_view> file_text);
// The number of entries in the table (for tests).
std::size_t cfg_size();

// The value of `name` ("" when present but empty), else `fallback`.
std::string quor_config(std::string_view name, std::string_view fallback);
// The value when present (even ""), else none.
std::optional<std::string> quor_config_opt(std::string_view name);
// The value as a base-10 integer; `fallback` when absent, empty or without leading digits.
int quor_config_int(std::string_view name, int fallback);

// The data directory the launcher hands to both daemons (QUOR_DATA_DIR), else the default.
std::string quor_web_data_dir();

}  // namespace quor::web
