// People: one actor or other film worker asked for by IMDb person id ("nm..."), by the
// catalogue's numeric id or by name. A name is resolved through the name cache
// ("name-<hash>.txt"), the people search service (QUOR_SEARCH_SERVICE_URL) and the
// upstream list of popular people ("popular-v1.json"); the person record is fetched through
// the file cache, and the person model carries the record's texts, stills and one page of
// the filmography as cards.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/catalog/avail.h"
#include "api/core/cache.h"
#include "common/json.h"

namespace quor::api {

inline constexpr int PEOPLE_NAME_TTL_DEFAULT = 86400;
inline constexpr int PEOPLE_POPULAR_TTL_DEFAULT = 3600;
inline constexpr int PEOPLE_TTL_DEFAULT = 3600;
inline constexpr int PEOPLE_PAGE_SIZE_DEFAULT = 24;
inline constexpr std::size_t PP_FILMOGRAPHY_MAX = 400;
inline constexpr std::size_t PP_STILLS_MAX = 8;
// No real people search service is known yet; the reserved ".invalid" domain never resolves.
inline constexpr std::string_view PP_SEARCH_SERVICE_DEFAULT = "https://people-search.dravel.invalid";

// How pp_resolve found the id.
enum class PersonHow { Given = 0, Search = 1, Popular = 2 };

struct PersonId {
  std::string id;
  PersonHow how = PersonHow::Given;
};

// "nm" and digits only, 4 to 12 characters in all.
bool pp_nm_ok(std::string_view text);
// 1 to 11 decimal digits.
bool pp_num_ok(std::string_view text);

std::optional<PersonId> pp_resolve(std::string_view text);

// The person record reply through the file cache ("people-<hash>.json", QUOR_PEOPLE_TTL).
QuorCacheReply pp_fetch_detail(std::string_view id);

// The distinct title ids of "relatedIMDbIds"/"RelatedIMDbIds", at most 400.
std::vector<std::string> filmography(const quor::json::Value& record);

// The ids of the page's window joined with ","; `total` gets the filmography size.
std::string pp_page_ids(const quor::json::Value& record, int page, std::size_t* total);

// The person model. `basics` is the parsed basics fetch of the page's ids (may be null).
quor::json::Doc pp_model(const quor::json::Value& record, const quor::json::Value* basics, int page,
                         const avail_sets* sets);

// A picture address the page may show: https, or plain http from the configured upstream
// catalogue's own origin (the demo serves its pictures so); anything else is dropped.
bool pp_picture_ok(std::string_view url);

// The integer reading of "id"/"ID": an integer cut to 32 bits, a real 0, a string its
// leading decimal number (0 without one), anything else 0.
long long pp_id_reading(const quor::json::Value* v);

// "<cache dir>/name-<hash>.txt" and "<cache dir>/popular-v1.json".
std::string pp_name_cache_path(std::string_view text);
std::string pp_popular_path();

}  // namespace quor::api
