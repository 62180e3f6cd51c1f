// Lists of IMDb title ids as the catalogue meets them: comma-separated texts from upstream
// ("tt0111161, tt0068646,...") and sorted id sets that answer membership by binary search.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quor::api {

// Items of a comma list are trimmed and cut to this many bytes (63) before they are checked.
inline constexpr std::size_t TITLE_ID_ITEM_SIZE = 64;

// Calls `visit` with every non-empty item of `text` (trimmed, cut to 63 bytes), in order,
// until it returns false.
void title_items_each(std::string_view text, const std::function<bool(const std::string&)>& visit);

// Calls `visit` with every item of `text` that is a title id, in order, until it returns false.
void title_ids_each(std::string_view text, const std::function<bool(const std::string&)>& visit);

// Sorts ascending by bytes and drops repeats: the form of every id set.
void title_ids_settle(std::vector<std::string>& ids);

// Membership in a set made by title_ids_settle; false for an empty id.
bool title_ids_has(const std::vector<std::string>& sorted_ids, std::string_view id);

// Calls `visit` with the first `count` title ids of `text` (none for count <= 0).
void title_ids_first(std::string_view text, int count, const std::function<void(const std::string&)>& visit);

}  // namespace quor::api
