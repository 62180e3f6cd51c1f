// The display order of a playlist: its ids ordered by IMDb rating by the upstream sort
// service ("/api/Sort/ByIMDb"; a GET with the ids in the query up to QUOR_SORT_CSV_LIMIT
// bytes, a POST of a JSON array above), kept as "sorted-<hash>.json" for QUOR_SORT_TTL.
// Only a 200 reply whose array holds ids of the playlist is trusted and stored; the ids
// the reply leaves out follow in their stored order. Without a usable reply the stored
// order is shown with a warning, and nothing is stored, so the next request asks again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace quor::api {

inline constexpr int SORT_TTL_DEFAULT = 21600;
inline constexpr int SORT_TIMEOUT_DEFAULT = 25;
inline constexpr int SORT_CSV_LIMIT_DEFAULT = 5200;
inline constexpr std::size_t SORT_KEY_MAX = 65535;

struct SortedIds {
  std::vector<std::string> ids;  // display order
  std::string message;           // the warning when the sort was unavailable
};

// `variant` only tells cache entries apart; it is not sent upstream.
SortedIds pl_sorted(const quor::json::Value* playlist, std::string_view variant);

// The id at `index`, or "" past the end.
std::string_view pl_at(const SortedIds& sorted, std::size_t index);

// The ids of a sort reply that belong to `stored` (each once, in reply order), followed by
// the rest of `stored` in its order. Empty when the reply names none of them.
std::vector<std::string> pl_merge_order(const quor::json::Value& reply, const std::vector<std::string>& stored);

}  // namespace quor::api
