// Title details: the fetch of upstream title records through the file cache, the choice
// of the record for an id, the series test, the ids whose cards a title page needs, and
// the title model of a movie (series.h adds seasons and episodes for a series).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/catalog/avail.h"
#include "api/core/cache.h"
#include "common/json.h"

namespace quor::api {

inline constexpr int DET_TITLE_TTL_DEFAULT = 3600;

// The detail reply for one title id or several joined with ",": the fresh cache file
// "detail-<hash>.json" (QUOR_TITLE_TTL seconds, default 3600; status 200, from_cache set),
// else the catalogue service's reply, whatever its status (a 200 is cached). Bytes other
// than id characters and commas are percent-encoded, so the text cannot add parameters.
// Only a whole reply is kept or read (det_reply_whole); a 200 that is not one counts as
// the service's failure (502).
QuorCacheReply det_fetch_details(std::string_view ids);

// Whether a detail reply holds a title record for the ids asked (comma-separated): an
// object, or an array with an object, whose id is one of them, or which has no id but a
// title. {}, [{}] and [1] hold none.
bool det_reply_whole(const quor::json::Value& root, std::string_view ids);

// The title record to use from a parsed detail reply: an object root itself; in an array,
// the first object whose "imDbId"/"IMDbId" equals `id`, else the first object; else null.
const json::Value* det_pick(const json::Value* root, std::optional<std::string_view> id);

// A series: "isTVShow"/"IsTVShow" is true, or "titleType"/"TitleType" begins with "tv".
bool det_is_tv(const json::Value* record);

// The title ids of the related titles and then of the collection, comma-joined: every
// card the page draws ("" when there are none). Repeats are kept.
std::string det_card_ids(const json::Value* record);

// The title model of `record` (an empty object when it is not an object). `basics` is an
// array of basics objects for the cards, or an object whose "ratings" and "genres" come
// first, or null. `country` none leaves out the providers and the "country" member.
json::Doc det_model(const json::Value* record, const json::Value* basics, std::optional<std::string_view> country,
                    const avail_sets* sets);

}  // namespace quor::api
