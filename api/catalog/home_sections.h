// The parts of the home model that are made of cards and page entries: heroes from the
// spotlights, shelves from the rows, the featured titles, and the genre and playlist
// indexes. Each returns a new array in the card context's document.
#pragma once

#include <optional>
#include <string_view>

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "api/catalog/home_card.h"
#include "api/catalog/home_rows.h"
#include "common/json.h"

namespace quor::api {

inline constexpr int HOME_HERO_ITEMS = 5;

// Spotlights with a non-empty id list, ordered by "OrderIndex" (stable; missing or not an
// integer counts as 0), each with the cards of its first five titles.
quor::json::Value home_heroes(const card_context& ctx, const quor::json::Value* spotlights);

// One shelf per row with at least one card: up to `row_cap` cards, "count" being every
// non-empty item of the row. Adds the shelves' cards to `card_total` and their ids to
// `shelf_ids`.
quor::json::Value home_shelves(const card_context& ctx, const std::vector<home_row>& rows, int row_cap,
                               std::size_t& card_total, std::unordered_set<std::string>& shelf_ids);

// The first `cap` titles of the first non-empty "MovieNowPlaying" list.
quor::json::Value home_featured(const card_context& ctx, const quor::json::Value& page, int cap);
// The comma list of featured title ids on the upstream home page ("MovieNowPlaying"); none
// without one.
std::optional<std::string_view> home_featured_ids(const quor::json::Value& page);

// Every "Genre_" entry once by name, with whether a shelf of it exists.
quor::json::Value home_genre_index(quor::json::Doc& doc, const quor::json::Value& page,
                                   const std::unordered_set<std::string>& shelf_ids);

quor::json::Value home_playlist_index(quor::json::Doc& doc, const std::vector<home_playlist>& playlists);

}  // namespace quor::api
