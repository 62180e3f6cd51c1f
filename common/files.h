// Plain file and directory helpers every program shares, and the default data and cache
// directories that the launcher and the routes agree on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Creates `path` and every missing parent; "/" and "\" both separate components.
// Errors are ignored: the later file operation reports them.
void quor_mkdir_p(std::string_view path);
bool quor_isdir(std::string_view path);
// The whole regular file, or none when it cannot be opened or sized (or is 2 GiB or larger).
std::optional<std::string> quor_read_file(const std::string& path);

// The directories used when no setting names them:
// $XDG_DATA_HOME/dravel-quor/data and $XDG_CACHE_HOME/dravel-quor, under $HOME/.local/share
// and $HOME/.cache when those are unset, and /tmp/dravel-quor-<uid>/{data,cache} without HOME.
std::string quor_default_data_dir();
std::string quor_default_cache_dir();

// The directory of the running executable, "." when it cannot be had: programs find their
// parts beside themselves, in a build tree and in an installed copy alike.
std::string quor_exe_dir();
