#include "api/catalog/search_answer.h"

#include "api/catalog/page_window.h"
#include "api/catalog/search.h"

namespace quor::api {

namespace json = quor::json;

std::string ss_answer_key(std::string_view cleaned, int page) {
  return std::to_string(ss_page_size()) + "|" + std::to_string(page) + "|" + std::string(cleaned);
}

SearchAnswer ss_answer(std::string_view query, int page) {
  const std::string cleaned = ss_clean(query);
  const SearchResult result = ss_find(cleaned);
  if (result.failed && result.message == SS_TOO_LONG) return answer_error(400, "bad_request", result.message);
  if (result.failed) return answer_error(502, "upstream", result.message);
  SearchAnswer out;
  json::Value& root = out.doc.set_object();
  json::Allocator& a = out.doc.alloc();
  const PageWindow w = page_window(static_cast<std::int64_t>(result.count()), ss_page_size(), page);
  avail_sets sets;
  if (!result.ids.empty()) avail_load(&sets);
  json::Value cards = ss_cards(out.doc, result, static_cast<int>(w.page), &sets);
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
  return out;
}

}  // namespace quor::api
