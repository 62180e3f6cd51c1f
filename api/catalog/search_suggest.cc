/*
 * Builds the short answer for suggestions: the query is cleaned and searched, the ids are filtered
 * for the profile, and the first `limit` of them become cards that are reduced to a few members.
 * The limit parser and the key builder serve the caller, which needs both before it can look up or
 * store an answer.
 */
#include "api/catalog/search_suggest.h"

#include <algorithm>
#include <charconv>

#include "api/catalog/cards.h"
#include "api/catalog/profile_catalogue.h"
#include "api/catalog/search.h"
#include "api/catalog/search_answer.h"
#include "api/catalog/search_sections.h"
#include "api/core/request.h"

namespace quor::api {

namespace json = quor::json;

namespace {

// A missing member is written as null, so each title has the same members. The value is copied
// with `a` because its source document ends before the answer does.
void copy_member(json::Value& to, const json::Value& from, std::string_view name, json::Allocator& a) {
  const json::Value* v = json::get(from, name);
  json::add(to, name, v ? json::Value(*v, a) : json::Value(), a);
}

}  // namespace

std::optional<int> ss_suggest_limit(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0) return std::nullopt;
  // Four or more digits are never parsed, so the number cannot overflow `n`: "1000" gives 8 at
  // once, while "25" is parsed and clamped to 8 and "0" to 1.
  if (digits > 3) return SS_SUGGEST_LIMIT_MAX;
  int n = 0;
  std::from_chars(text.data(), text.data() + digits, n);
  return std::clamp(n, 1, SS_SUGGEST_LIMIT_MAX);
}

// Profile 2, limit 5 and "star wars" give "2|5|star wars". The free text comes last, so a "|" in
// it cannot shift the other two parts.
std::string ss_suggest_key(std::string_view cleaned, int limit) {
  return std::to_string(quor_request_profile()) + "|" + std::to_string(limit) + "|" + std::string(cleaned);
}

ModelAnswer ss_suggest_answer(std::string_view query, int limit) {
  const std::string cleaned = ss_clean(query);
  SearchResult result = ss_find(cleaned);
  if (auto failed = ss_failed_answer(result)) return std::move(*failed);
  profile_keep_allowed(result.ids);  // a Kids profile is offered its own titles only
  ModelAnswer out;
  json::Value& root = out.doc.set_object();
  json::Allocator& a = out.doc.alloc();
  std::string first;
  const std::size_t n = std::min(result.ids.size(), static_cast<std::size_t>(limit));
  for (std::size_t i = 0; i < n; ++i) {
    if (i) first += ',';
    first += result.ids[i];
  }
  // Full cards are built in a document of their own, which keeps the members that are not copied
  // out of the answer's memory.
  json::Doc scratch;
  json::Value& holder = scratch.set_object();
  holder.AddMember("cards", cards_array(scratch, first, limit, nullptr), scratch.alloc());
  json::Value titles(rapidjson::kArrayType);
  for (const json::Value& card : json::get(holder, "cards")->GetArray()) {
    json::Value t(rapidjson::kObjectType);
    for (const char* name : {"imDbId", "title", "year", "tv", "poster"}) copy_member(t, card, name, a);
    titles.PushBack(t, a);
  }
  json::Value people = ss_people(out.doc, cleaned);
  for (json::Value& person : people.GetArray()) json::erase(person, "profile");
  root.AddMember("ok", true, a);
  json::add(root, "query", cleaned, a);
  root.AddMember("total", static_cast<std::uint64_t>(result.count()), a);
  root.AddMember("titles", titles, a);
  root.AddMember("people", people, a);
  return out;
}

}  // namespace quor::api
