// Playlists: the catalogue by kind (movies, series, the service's own productions) as named
// id lists taken from the upstream home page's "ExtentList". The playlists model (one per
// profile, "playlists-v1-<profile>.json", QUOR_BROWSE_TTL) groups them by kind; a browse
// request picks one playlist by name or by the default rule and pages through it in IMDb
// rating order (playlists_sort.h).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace quor::api {

struct PlaylistKind {
  std::string_view kind;    // "production", "movies", "series"
  std::string_view extent;  // the "ExtentList" identifier it is read from
  std::string_view title;
};

inline constexpr std::array<PlaylistKind, 3> PL_KIND = {{
    {"production", "CachePlaylist_Production", "Original"},
    {"movies", "CachePlaylist_Movies", "Movies"},
    {"series", "CachePlaylist_Series", "Series"},
}};

inline constexpr int BROWSE_TTL_DEFAULT = 900;

// The model, parsed, with `cached` set when it came from its file; no document on failure
// (`message` says why).
struct PlaylistsModel {
  std::optional<quor::json::Doc> doc;
  bool cached = false;
  std::string message;
};

PlaylistsModel pl_model();
// The model of a parsed home page (no file is read or written); exposed for tests.
quor::json::Doc pl_model_from_page(const quor::json::Value& page, int profile);
// "<cache dir>/playlists-v1-<profile>.json".
std::string pl_model_path(int profile);

// The group of `kind`, or null.
const quor::json::Value* pl_group(const quor::json::Value& model, std::string_view kind);
// The first playlist of the group named exactly `name`, or null.
const quor::json::Value* pl_find(const quor::json::Value* group, std::string_view name);
// The playlist shown when none was asked for, or null for a group without playlists.
const quor::json::Value* pl_default(const quor::json::Value* group, std::string_view kind);
// A playlist's "count" (0 when absent or not an integer).
int pl_count(const quor::json::Value* playlist);

bool pl_kind_ok(std::string_view kind);
// The kind's title ("Movies"), or the text itself for any other text.
std::string_view pl_kind_title(std::string_view kind);

}  // namespace quor::api
