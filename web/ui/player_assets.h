// The player library (hls.js from npm) as the web front serves it: a file of the assets
// directory (QUOR_WEB_ASSETS_DIR, default "assets" beside the route executable, where the
// build copies it) at "/assets/<content hash>/<name>", so a page always names the bytes it
// was built against and browsers may keep them forever.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quor::web {

inline constexpr std::string_view HLS_ASSET = "hls.min.js";

struct PlayerAsset {
  std::string bytes;
  std::string hash;  // 16 hex digits of the content
};

// The named asset (only the known names), or none when missing.
std::optional<PlayerAsset> player_asset(std::string_view name);
// "/assets/<hash>/<name>" (with the link prefix), or none when the asset is missing.
std::optional<std::string> player_asset_link(std::string_view name);

// The answer for a request path under "/assets/": the file with immutable caching when the
// hash is that of the current content; 404 otherwise.
std::string player_asset_answer(std::string_view path);

}  // namespace quor::web
