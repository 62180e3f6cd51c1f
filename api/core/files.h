// Plain file helpers of the API runtime and the two process-wide directories: the data
// directory (identity file) and the cache directory (cached replies and models).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Creates `path` and every missing parent; "/" and "\" both separate components.
// Errors are ignored: the later file operation reports them.
void quor_mkdir_p(std::string_view path);
bool quor_isdir(std::string_view path);
// The whole file, or none when it cannot be opened or sized (or is 2 GiB or larger).
std::optional<std::string> quor_read_file(const std::string& path);

// The directories used when no setting names them, shared with the launcher:
// $XDG_DATA_HOME/dravel-quor/data and $XDG_CACHE_HOME/dravel-quor, under $HOME/.local/share
// and $HOME/.cache when those are unset, and /tmp/dravel-quor-<uid>/{data,cache} without HOME.
std::string quor_default_data_dir();
std::string quor_default_cache_dir();

// QUOR_DATA_DIR / QUOR_CACHE_DIR or the defaults above; resolved (and created) on the
// first call, from any thread, then returned as they are.
const std::string& quor_data_dir();
const std::string& quor_cache_dir();
