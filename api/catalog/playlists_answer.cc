/*
 * Answers a browse request with one JSON document, for a playlist of a kind or for one home shelf.
 * pl_answer sends a request with a row to row_answer, which takes its ids from the home page;
 * otherwise it loads the playlists model, picks a playlist and has its ids sorted. Both ways end
 * in add_page, which cuts the ids down for a restricted profile, then builds one window of cards
 * or hands the list to pl_refined_page.
 */
#include "api/catalog/playlists_answer.h"

#include "api/catalog/avail.h"
#include "api/catalog/cards.h"
#include "api/catalog/homepage.h"
#include "api/catalog/page_window.h"
#include "api/catalog/playlists.h"
#include "api/catalog/playlists_refine.h"
#include "api/catalog/playlists_row.h"
#include "api/catalog/playlists_sort.h"
#include "api/catalog/profile_catalogue.h"
#include "api/core/config.h"
#include "api/core/request.h"

namespace quor::api {

namespace json = quor::json;

namespace {

// The kinds as the page's tabs and chips need them: names and counts, not the id lists.
json::Value kinds_summary(const json::Value& model, json::Doc& doc) {
  json::Value kinds(rapidjson::kArrayType);
  for (const PlaylistKind& kind : PL_KIND) {
    const json::Value* group = pl_group(model, kind.kind);
    json::Value g(rapidjson::kObjectType);
    json::add(g, "kind", kind.kind, doc.alloc());
    json::add(g, "title", kind.title, doc.alloc());
    json::Value names(rapidjson::kArrayType);
    // A kind the model has no group for still gets an entry, with count 0 and an empty array, so
    // the answer lists every kind in PL_KIND.
    if (const json::Value* list = group ? json::get(*group, "playlists") : nullptr; list && list->IsArray()) {
      for (const json::Value& p : list->GetArray()) {
        json::Value entry(rapidjson::kObjectType);
        json::add(entry, "name", json::get_str(p, "name").value_or(""), doc.alloc());
        entry.AddMember("count", pl_count(&p), doc.alloc());
        names.PushBack(entry, doc.alloc());
      }
    }
    // Must come before `names` is added: AddMember moves the value and leaves `names` null.
    g.AddMember("count", static_cast<int>(names.Size()), doc.alloc());
    g.AddMember("playlists", names, doc.alloc());
    kinds.PushBack(g, doc.alloc());
  }
  return kinds;
}

// "total", the page window and the cards of the page.
void add_page(json::Value& root, json::Doc& doc, const std::vector<std::string>& listed, int requested,
              const BrowseFilters& filters) {
  // A Kids profile browses its own titles only (its lists hold no others; this holds it).
  std::vector<std::string> allowed;
  if (profile_catalogue().restricted) {
    allowed = listed;
    profile_keep_allowed(allowed);
  }
  const std::vector<std::string>& ids = profile_catalogue().restricted ? allowed : listed;
  // pl_refined_page writes the page members itself, so nothing below may run after it. It gets the
  // profile's ids, so filtering cannot bring back a title dropped above.
  if (filters.active()) return pl_refined_page(root, doc, ids, requested, pl_page_size(), filters);
  const PageWindow w = page_window(static_cast<std::int64_t>(ids.size()), pl_page_size(), requested);
  const std::string joined = join_window(ids, w);
  avail_sets sets;
  // An empty page skips the load and passes the sets on as they were constructed.
  if (!joined.empty()) avail_load(&sets);
  json::Value cards = cards_array(doc, joined, 0, &sets);
  // Counts the ids of the whole list, not the cards built for this page.
  root.AddMember("total", static_cast<std::int64_t>(ids.size()), doc.alloc());
  root.AddMember("page", w.page, doc.alloc());
  root.AddMember("pages", w.pages, doc.alloc());
  root.AddMember("pageSize", w.size, doc.alloc());
  root.AddMember("pageFrom", w.from(), doc.alloc());
  root.AddMember("pageTo", w.to(), doc.alloc());
  root.AddMember("cards", cards, doc.alloc());
}

BrowseAnswer row_answer(const BrowseRequest& request) {
  std::string message;
  const auto page = homepage_doc(quor_request_profile(), message);
  if (!page) return answer_error(502, "upstream", message);
  const HomeRowList row = pl_row_from_page(page->root(), request.row);
  if (!row.found) return answer_error(404, "not_found", "no home shelf with the id \"" + request.row + "\"");
  BrowseAnswer out;
  json::Value& root = out.doc.set_object();
  json::Allocator& a = out.doc.alloc();
  root.AddMember("ok", true, a);
  json::Value r(rapidjson::kObjectType);
  json::add(r, "id", row.id, a);
  json::add(r, "group", row.group, a);
  json::add(r, "title", row.title, a);
  root.AddMember("row", r, a);
  json::add(root, "list", row.title, a);
  // Shelf ids go in as the home page orders them; pl_sorted is not used on this way.
  add_page(root, out.doc, row.ids, request.page, request.filters);
  return out;
}

}  // namespace

// Profile 2, page size 60, page 1, kind movies and no list give "2|60|1||movies|-". A named list
// is written with "=" in front, so a list called "-" becomes "=-" and differs from no list.
std::string pl_answer_key(const BrowseRequest& r) {
  return std::to_string(quor_request_profile()) + "|" + std::to_string(pl_page_size()) + "|" + std::to_string(r.page) +
         "|" + r.row + "|" + r.kind + "|" + (r.list ? "=" + *r.list : std::string("-")) +
         (r.filters.active() ? "|" + r.filters.query() : std::string());
}

int pl_page_size() {
  const int size = quor_config_int("QUOR_BROWSE_PAGE_SIZE", BROWSE_PAGE_SIZE_DEFAULT);
  return size < 1 ? BROWSE_PAGE_SIZE_DEFAULT : size;
}

BrowseAnswer pl_answer(const BrowseRequest& request) {
  // A row wins over kind and list, which are then neither checked nor used.
  if (!request.row.empty()) return row_answer(request);
  // Checked before the model is loaded, so an unknown kind costs no upstream request.
  if (!pl_kind_ok(request.kind))
    return answer_error(400, "bad_request", "unknown kind \"" + request.kind + "\" (production, movies or series)");
  PlaylistsModel model = pl_model();
  if (!model.doc) return answer_error(502, "upstream", model.message);
  // `m`, `group` and `playlist` all refer into model.doc, so `model` has to live until the answer
  // is built.
  const json::Value& m = model.doc->root();
  const json::Value* group = pl_group(m, request.kind);
  const bool named = request.list && !request.list->empty();
  const json::Value* playlist = named ? pl_find(group, *request.list) : pl_default(group, request.kind);

  // Only a name that was asked for and not found is a 404. A group without playlists leaves
  // `playlist` null and still answers ok, with "list" empty and a total of 0.
  if (named && !playlist) {
    BrowseAnswer out =
        answer_error(404, "not_found",
                     "no " + std::string(pl_kind_title(request.kind)) + " playlist named \"" + *request.list + "\"");
    json::Value names(rapidjson::kArrayType);
    if (const json::Value* list = group ? json::get(*group, "playlists") : nullptr; list && list->IsArray())
      for (const json::Value& p : list->GetArray())
        names.PushBack(out.doc.str(json::get_str(p, "name").value_or("")), out.doc.alloc());
    json::add(out.doc.root(), "kind", request.kind, out.doc.alloc());
    out.doc.root().AddMember("playlists", names, out.doc.alloc());
    return out;
  }

  BrowseAnswer out;
  json::Value& root = out.doc.set_object();
  json::Allocator& a = out.doc.alloc();
  root.AddMember("ok", true, a);
  json::add(root, "kind", request.kind, a);
  json::add(root, "title", pl_kind_title(request.kind), a);
  root.AddMember("kinds", kinds_summary(m, out.doc), a);
  json::add(root, "list", playlist ? json::get_str(*playlist, "name").value_or("") : "", a);
  const SortedIds sorted = pl_sorted(playlist, "imdb");
  add_page(root, out.doc, sorted.ids, request.page, request.filters);
  // A failed sort is no error: the page is already filled in stored order and only gains this
  // warning.
  if (!sorted.message.empty()) json::add(root, "warning", sorted.message, a);
  // Tells whether the model came from its file; it says nothing about the sorted order.
  root.AddMember("cached", model.cached, a);
  return out;
}

}  // namespace quor::api
