// Card records: the JSON record of one title wherever titles are listed (shelves, grids,
// search results, filmographies, continue watching, related titles). A card is the title's
// basics object with a fixed set of normalised members and the two availability marks.
#pragma once

#include <string_view>

#include "api/catalog/avail.h"
#include "common/json.h"

namespace quor::api {

// A new card in `doc`, not attached anywhere. `basics` may be null (a card of empty
// texts and zeros), `id` empty (the basics id is used), `sets` null (both marks false).
quor::json::Value card_from_basics(quor::json::Doc& doc, const quor::json::Value* basics, std::string_view id,
                                   const avail_sets* sets);

// The card of one title, fetching its basics; an empty id gives the card of an empty id.
quor::json::Value card_for_id(quor::json::Doc& doc, std::string_view id, const avail_sets* sets);

// Cards for the distinct title ids of a comma list, in its order, at most `max_count` of
// them when that is above 0. Titles without basics are left out.
quor::json::Value cards_array(quor::json::Doc& doc, std::string_view ids, int max_count, const avail_sets* sets);

// The first basics object of an array whose id equals `id` byte for byte, or null.
const quor::json::Value* cards_find(const quor::json::Value* root, std::string_view id);

// A rating value: a number, or a string that starts with a decimal number; none for
// anything else, and for values that are not finite.
std::optional<double> rating_value(const quor::json::Value& v);

}  // namespace quor::api
