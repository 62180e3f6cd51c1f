/*
 * Builds the whole search answer as one JSON document. The query is cleaned and searched first; a
 * failed search ends in an error answer, otherwise the ids are narrowed to what the profile may
 * see before anything is counted or paged. The other sections are then gathered from the same
 * cleaned query, and suggestions are sought only when all of them came back empty. Every value is
 * built with the answer document's allocator, because the root object takes them over at the end.
 */
#include "api/catalog/search_answer.h"

#include "api/catalog/page_window.h"
#include "api/catalog/profile_catalogue.h"
#include "api/catalog/search.h"
#include "api/catalog/search_sections.h"
#include "api/core/request.h"

namespace quor::api {

namespace json = quor::json;

// The free text stands last, after three numbers, so a "|" inside the query cannot make two
// different requests share a key. Profile 2, page size 60, page 1 and "embassy" give
// "2|60|1|embassy".
std::string ss_answer_key(std::string_view cleaned, int page) {
  return std::to_string(quor_request_profile()) + "|" + std::to_string(ss_page_size()) + "|" + std::to_string(page) +
         "|" + std::string(cleaned);
}

// The status is chosen by comparing the message text, so ss_find must report an overlong query
// with exactly SS_TOO_LONG; any other message becomes a 502.
std::optional<SearchAnswer> ss_failed_answer(const SearchResult& result) {
  if (!result.failed) return std::nullopt;
  if (result.message == SS_TOO_LONG) return answer_error(400, "bad_request", result.message);
  return answer_error(502, "upstream", result.message);
}

SearchAnswer ss_answer(std::string_view query, int page) {
  const std::string cleaned = ss_clean(query);
  // Not const, because the profile filter edits the ids in place. The cached list was written
  // before that filter and its path names no profile, so profiles share one entry and filtering
  // has to happen on every answer.
  SearchResult result = ss_find(cleaned);
  if (auto failed = ss_failed_answer(result)) return std::move(*failed);
  profile_keep_allowed(result.ids);  // a Kids profile finds its own titles only
  // Set again because the filter may have removed the last id; it also turns an empty query, which
  // ss_find leaves unmarked, into an empty result.
  result.empty = result.ids.empty();
  SearchAnswer out;
  json::Value& root = out.doc.set_object();
  json::Allocator& a = out.doc.alloc();
  const PageWindow w = page_window(static_cast<std::int64_t>(result.count()), ss_page_size(), page);
  const std::optional<int> year = ss_year(cleaned);
  avail_sets sets;
  // Availability is loaded only when title cards or year cards may be built from it.
  if (!result.ids.empty() || year) avail_load(&sets);
  // The window's page is passed on, not the requested one, so the cards agree with the "page",
  // "pageFrom" and "pageTo" reported below.
  json::Value cards = ss_cards(out.doc, result, static_cast<int>(w.page), &sets);
  json::Value people = ss_people(out.doc, cleaned);
  json::Value genres = ss_genres(out.doc, cleaned);
  std::int64_t year_total = 0;
  json::Value year_cards =
      year ? ss_year_cards(out.doc, *year, static_cast<std::size_t>(ss_page_size()), &sets, year_total)
           : json::Value(rapidjson::kArrayType);
  // Must be worked out before the AddMember calls, which move `people` and `genres` into the root
  // and leave null values behind.
  const bool nothing = result.ids.empty() && people.Empty() && genres.Empty() && year_total == 0;
  std::string correction;
  json::Value suggestions = nothing ? ss_suggestions(out.doc, cleaned, correction) : json::Value(rapidjson::kArrayType);
  root.AddMember("ok", true, a);
  json::add(root, "query", cleaned, a);
  root.AddMember("page", w.page, a);
  root.AddMember("pages", w.pages, a);
  root.AddMember("pageSize", w.size, a);
  root.AddMember("total", static_cast<std::uint64_t>(result.count()), a);
  root.AddMember("pageFrom", w.from(), a);
  root.AddMember("pageTo", w.to(), a);
  root.AddMember("empty", result.empty, a);
  root.AddMember("cached", result.from_cache, a);
  root.AddMember("cards", cards, a);
  root.AddMember("people", people, a);
  root.AddMember("genres", genres, a);
  json::add(root, "year", year ? json::Value(*year) : json::Value(), a);
  root.AddMember("yearTotal", year_total, a);
  root.AddMember("yearCards", year_cards, a);
  root.AddMember("suggestions", suggestions, a);
  json::add(root, "correction", correction, a);
  return out;
}

}  // namespace quor::api
