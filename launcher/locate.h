// Where the launcher finds its parts and keeps its files: its own directory, the route
// server, the demo catalogue, the two route directories, and the data and cache directories.
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* SERVER_NAME = "dravel-server";
// How to get dravel-server when it is missing: it is built with this tree, beside the launcher.
inline constexpr const char* SERVER_BUILD_HINT = "'make build' puts it in build/bin, 'make install' in bin/";
inline constexpr const char* DEMO_NAME = "dravel-demo";

// The directory of the running executable, "." when it cannot be had.
std::string exe_dir();

// `explicit_path` (from --server-bin), else QUOR_SERVER_BIN, else dravel-server next to
// the launcher, else the first dravel-server in PATH.
std::optional<std::string> find_server(const std::optional<std::string>& explicit_path, const std::string& exe_dir);

// An executable called `name` next to the launcher, else the first one in PATH.
std::optional<std::string> find_program(std::string_view name, const std::string& exe_dir);

// The first existing route directory of one kind ("api" or "web"): <exe dir>/<kind>,
// <exe dir>/dravel-quor-<kind>, <exe dir>/../lib/dravel-quor/dravel-quor-<kind> (an
// installed copy), <exe dir>/../share/dravel-quor/dravel-quor-<kind>, then
// dravel-quor-<kind> under /codebases, /usr/local/share/dravel-quor,
// /usr/local/share/dravel and /opt/dravel-quor.
std::optional<std::string> find_route_dir(const std::string& exe_dir, std::string_view kind);

// Regular files with an execute bit at the top of `dir`, leaving out dravel-quor itself;
// 0 when the directory cannot be listed.
int count_routes(const std::string& dir);

// One trailing "/" dropped (a lone "/" stays).
std::string drop_trailing_slash(std::string path);

// The data directory: `explicit_dir`, else QUOR_DATA_DIR when not empty, else the default
// shared with the routes. The cache directory likewise with QUOR_CACHE_DIR.
std::string launcher_data_dir(const std::optional<std::string>& explicit_dir = std::nullopt);
std::string launcher_cache_dir(const std::optional<std::string>& explicit_dir = std::nullopt);
