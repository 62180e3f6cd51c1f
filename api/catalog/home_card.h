// The compact card of the home model ("home card"), built member by member from a title's
// basics, and the basics index it is looked up in while one model is built.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/catalog/avail.h"
#include "common/json.h"

namespace quor::api {

// Title id -> basics object, for one build. The objects belong to documents that outlive
// the index. At most BMAP_MAX_KEYS titles are indexed; later new ids are refused.
inline constexpr std::size_t BMAP_MAX_KEYS = 4096;

struct bmap {
  struct Hash {
    std::size_t operator()(std::string_view s) const;
    using is_transparent = void;
  };
  std::unordered_map<std::string, const quor::json::Value*, Hash, std::equal_to<>> slots;
};

const quor::json::Value* bmap_get(const bmap& map, std::string_view id);
// Replaces the object of an indexed id; adds a new id unless the index is full. True when
// the id is indexed afterwards.
bool bmap_put(bmap& map, std::string_view id, const quor::json::Value* basics);

// What a home card is made from.
struct card_context {
  quor::json::Doc& doc;                    // the model the card is created in
  const bmap& basics;                      // basics index
  const std::vector<std::string>& hosted;  // "Level30s" ids, sorted
  const avail_sets& sets;                  // service and high-speed sets
};

// The home card of `id`, with `basics` (null: the reduced card of id, marks and "hosted").
quor::json::Value card_for(const card_context& ctx, const quor::json::Value* basics, std::string_view id);
// The home card of `id` with its basics from the index.
quor::json::Value card_for(const card_context& ctx, std::string_view id);

}  // namespace quor::api
