// Demo mode (--demo): dravel-demo runs as a third daemon on loopback and stands in for every
// upstream service, so the product works without a DRAVE+ account. This module holds what
// the run needs for it: the demo's command line, its user id, and the settings that point
// the route daemons at it.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The demo's key-value store (progress, watchlist) lives in the data directory.
inline constexpr const char* DEMO_STORE_FILE = "demo-store.json";
// The host of the demo's marker file entries (its --marker-host default).
inline constexpr const char* DEMO_MARKER_HOST = "marker-cdn.drive-entries.dravel-demo.invalid";

// "http://127.0.0.1:<port>"
std::string demo_url(int port);

// dravel-demo on 127.0.0.1:`port`, its store kept in `data_dir`, without an access log;
// `chaos` and `scale` are handed on as --chaos and --scale.
std::vector<std::string> demo_command(const std::string& program, int port, const std::string& data_dir,
                                      const std::optional<std::string>& chaos = std::nullopt,
                                      const std::optional<std::string>& scale = std::nullopt);

// The user id of the demo account, as `program --print-user-id` tells it (the account may
// come from DRAVEL_DEMO_USER); none when the program does not say.
std::optional<std::string> demo_user_id(const std::string& program);

// Points every upstream service of the routes (catalogue, link, streaming, people search,
// sign-in) at the demo, keeps 127.0.0.1 away from any proxy, and sets QUOR_USER_ID to
// `user_id` unless QUOR_USER_ID is already set (by the owner or from the stored identity).
void export_demo_environment(int port, const std::optional<std::string>& user_id);
