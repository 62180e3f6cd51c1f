// The shelf candidates ("rows") of the home model and the playlist index, read from the
// upstream home page: curated lists from "List", playlists and genres from "ExtentList".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace quor::api {

struct home_row {
  std::string group;  // "list", "Movies", "Series", "Playlists" or "Genres"
  std::string id;     // shelf id: a slug, "movies-<slug>", "genre-<slug>", ...
  std::string title;
  std::string ids;  // comma-separated title ids as upstream gave them
};

struct home_playlist {
  std::string name;
  std::string kind;  // "movies", "series" or "production"
};

struct HomeRows {
  std::vector<home_row> rows;
  std::vector<home_playlist> playlists;  // distinct (name, kind) pairs, in order of discovery
};

void rows_add(std::vector<home_row>& rows, std::string_view group, std::string_view id, std::string_view title,
              std::string_view ids);

// Rows from "List" (byte-identical values only once), then playlist rows and the playlist
// index from the "CachePlaylist_" entries of "ExtentList" (at most `playlist_cap` rows per
// entry), then genre rows from its "Genre_" entries; `max_rows` rows in all.
HomeRows home_rows_from_page(const quor::json::Value& page, int max_rows, int playlist_cap);

// Shelf titles of the curated lists: "NewToDRAVE" -> "New to DRAVE+", ...; other
// identifiers are their own title.
std::string_view home_list_title(std::string_view identifier);

// The identifier ("Id", else "id") and value ("Value", else "value") of a list entry.
std::optional<std::string_view> entry_id(const quor::json::Value& entry);
std::optional<std::string_view> entry_value(const quor::json::Value& entry);
// The id list of a spotlight: "Items", else "items".
std::optional<std::string_view> spotlight_items(const quor::json::Value& spotlight);
// An array member of the page root, or null.
const quor::json::Value* page_array(const quor::json::Value& page, std::string_view name);

// Shelf ids: the slug of a text with a size limit (a slug of at most size - 1 characters).
inline constexpr std::size_t HOME_LIST_SLUG_SIZE = 96;
inline constexpr std::size_t HOME_PLAYLIST_SLUG_SIZE = 128;
std::string home_genre_row_id(std::string_view genre);

inline constexpr std::string_view HOME_GENRE_PREFIX = "Genre_";
inline constexpr std::string_view HOME_PLAYLIST_PREFIX = "CachePlaylist_";

// The playlist kind of an "ExtentList" identifier, the same for the home index and browse:
// "CachePlaylist_Movies" is "movies", "CachePlaylist_Series" "series", every other
// "CachePlaylist_" entry "production"; "" for identifiers without that prefix.
std::string_view home_playlist_kind(std::string_view identifier);

}  // namespace quor::api
