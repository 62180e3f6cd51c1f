/*
 * Builds the arrays of the home model from the page and the prepared rows, turning title ids into
 * cards through the card context. home_shelves has to run before home_genre_index, because it
 * fills the set of shelf ids that the genre index looks up. Entries that cannot be used are
 * skipped, and a missing source gives an empty array instead of an error.
 */
#include "api/catalog/home_sections.h"

#include <algorithm>
#include <cstdint>

#include "api/catalog/title_ids.h"
#include "api/core/text.h"
#include "api/core/two_names.h"

namespace quor::api {

namespace json = quor::json;

json::Value home_heroes(const card_context& ctx, const json::Value* spotlights) {
  json::Allocator& a = ctx.doc.alloc();
  json::Value out(rapidjson::kArrayType);
  if (!spotlights) return out;
  // Pointers are sorted because the page is const and its values are not copyable. They hold as
  // long as the spotlights are left unchanged.
  std::vector<const json::Value*> order;
  for (const json::Value& s : spotlights->GetArray())
    if (s.IsObject()) order.push_back(&s);
  auto order_index = [](const json::Value* s) -> std::int64_t {
    const json::Value* v = json::get(*s, "OrderIndex");
    return v && v->IsInt64() ? v->GetInt64() : 0;
  };
  // Order indexes 2, missing and 1 come out as missing, 1, 2; a negative index goes before the
  // missing one.
  std::stable_sort(order.begin(), order.end(),
                   [&](const json::Value* x, const json::Value* y) { return order_index(x) < order_index(y); });
  for (const json::Value* s : order) {
    const auto items = spotlight_items(*s);
    if (!items || items->empty()) continue;
    json::Value hero(rapidjson::kObjectType);
    json::add(hero, "title", two_names_text(*s, "Title", "title").value_or(""), a);
    json::add(hero, "logo", two_names_text(*s, "Logo", "logo").value_or(""), a);
    json::Value cards(rapidjson::kArrayType);
    // A hero is kept even when its items give no card, unlike a shelf.
    title_ids_first(*items, HOME_HERO_ITEMS, [&](const std::string& id) { cards.PushBack(card_for(ctx, id), a); });
    json::add(hero, "items", std::move(cards), a);
    out.PushBack(hero, a);
  }
  return out;
}

json::Value home_shelves(const card_context& ctx, const std::vector<home_row>& rows, int row_cap,
                         std::size_t& card_total, std::unordered_set<std::string>& shelf_ids) {
  json::Allocator& a = ctx.doc.alloc();
  json::Value out(rapidjson::kArrayType);
  for (const home_row& row : rows) {
    if (row.ids.empty()) continue;
    int count = 0;
    json::Value items(rapidjson::kArrayType);
    title_items_each(row.ids, [&](const std::string& item) {
      // Counted before the id check and past the cap, so three title ids with a row_cap of 2 give
      // count 3 and shown 2. A row_cap of 0 or less gives no cards and therefore no shelves.
      ++count;
      if (quor_is_imdb_id(item) && static_cast<int>(items.Size()) < row_cap) items.PushBack(card_for(ctx, item), a);
      return true;
    });
    // A row dropped here also stays out of shelf_ids, so it does not set the "row" flag of its
    // genre.
    if (items.Empty()) continue;
    json::Value shelf(rapidjson::kObjectType);
    json::add(shelf, "id", row.id, a);
    json::add(shelf, "group", row.group, a);
    json::add(shelf, "title", row.title, a);
    shelf.AddMember("count", count, a);
    // The size is read here and for card_total before items is handed over to the shelf.
    shelf.AddMember("shown", static_cast<int>(items.Size()), a);
    card_total += items.Size();
    json::add(shelf, "items", std::move(items), a);
    shelf_ids.insert(row.id);
    out.PushBack(shelf, a);
  }
  return out;
}

std::optional<std::string_view> home_featured_ids(const json::Value& page) {
  const json::Value* list = page_array(page, "List");
  if (!list) return std::nullopt;
  for (const json::Value& entry : list->GetArray()) {
    const auto value = entry_value(entry);
    // An entry without an id compares unequal. An empty value does not end the search, so a later
    // entry can still supply the titles.
    if (entry_id(entry) == "MovieNowPlaying" && value && !value->empty()) return value;
  }
  return std::nullopt;
}

json::Value home_featured(const card_context& ctx, const json::Value& page, int cap) {
  json::Value out(rapidjson::kArrayType);
  if (const auto ids = home_featured_ids(page))
    title_ids_first(*ids, cap, [&](const std::string& id) { out.PushBack(card_for(ctx, id), ctx.doc.alloc()); });
  return out;
}

json::Value home_genre_index(json::Doc& doc, const json::Value& page,
                             const std::unordered_set<std::string>& shelf_ids) {
  json::Allocator& a = doc.alloc();
  json::Value out(rapidjson::kArrayType);
  const json::Value* extent = page_array(page, "ExtentList");
  if (!extent) return out;
  std::unordered_set<std::string> names;
  for (const json::Value& entry : extent->GetArray()) {
    const auto identifier = entry_id(entry);
    if (!identifier || !identifier->starts_with(HOME_GENRE_PREFIX)) continue;
    const std::string name(identifier->substr(HOME_GENRE_PREFIX.size()));
    // Genres are distinct by name, and the value is not looked at, so a genre without titles is
    // listed too.
    if (!names.insert(name).second) continue;
    const std::string id = home_genre_row_id(name);
    json::Value genre(rapidjson::kObjectType);
    json::add(genre, "name", name, a);
    json::add(genre, "id", id, a);
    genre.AddMember("row", shelf_ids.contains(id), a);
    out.PushBack(genre, a);
  }
  return out;
}

json::Value home_playlist_index(json::Doc& doc, const std::vector<home_playlist>& playlists) {
  json::Allocator& a = doc.alloc();
  json::Value out(rapidjson::kArrayType);
  for (const home_playlist& p : playlists) {
    json::Value entry(rapidjson::kObjectType);
    json::add(entry, "name", p.name, a);
    json::add(entry, "kind", p.kind, a);
    out.PushBack(entry, a);
  }
  return out;
}

}  // namespace quor::api
