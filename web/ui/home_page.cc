#include "web/ui/home_page.h"

#include "web/core/links.h"
#include "web/ui/cards.h"
#include "web/ui/jread.h"
#include "web/ui/page.h"
#include "web/ui/ui.h"

namespace quor::web {

using quor::json::Value;

namespace {

constexpr std::string_view kTitlePattern = "/title?id=%s";
constexpr std::size_t kContinueMax = 20;

void continue_shelf(sbuf& sb, const Value& items) {
  quor_shelf_begin(sb, "Continue Watching", "", QUOR_SHELF_LANDSCAPE, quor_link("/account"));
  std::size_t drawn = 0;
  for (const Value& card : items.GetArray()) {
    if (drawn++ >= kContinueMax) break;
    const card_extras extras = card_continue_extras(card);
    quor_card_landscape(sb, card, card_resume_href(card), &extras);
  }
  quor_shelf_end(sb);
}

// "See All" of a shelf that holds fewer cards than its row has: playlist rows open their
// playlist under its kind, curated list and genre rows a browse view of the row itself.
std::string see_all_href(const Value& shelf, std::string_view title) {
  const int count = jread_int(quor::json::get_present(shelf, "count"));
  const int shown = jread_int(quor::json::get_present(shelf, "shown"));
  if (count <= shown) return {};
  const std::string_view group = jget_str(shelf, "group").value_or("");
  const char* kind = group == "Movies" ? "movies" : group == "Series" ? "series" : group == "Playlists" ? "production" : "";
  if (*kind && !title.empty())
    return quor_link(std::string("/browse?kind=") + kind + "&list=" + quor_url_encode(title));
  const std::string_view id = jget_str(shelf, "id").value_or("");
  return id.empty() ? std::string() : quor_link("/browse?row=" + quor_url_encode(id));
}

void model_shelf(sbuf& sb, const Value& shelf) {
  const Value* items = jget_items(shelf, "items");
  if (!items) return;
  const std::string_view title = jget_str(shelf, "title").value_or("Shelf");
  quor_shelf_begin(sb, title, "", QUOR_SHELF_POSTER, see_all_href(shelf, title));
  for (const Value& card : items->GetArray()) quor_card(sb, card, QUOR_SHELF_POSTER, kTitlePattern, nullptr);
  quor_shelf_end(sb);
}

}  // namespace

void quor_home_content(sbuf& sb, const Value& model) {
  if (!model.IsObject()) {
    quor_empty(sb, "Nothing to show yet", "The DRAVE+ API answered with something that is not a home page.",
               quor_link("/specimen"), "Open the specimen");
    return;
  }
  const Value* heroes = jget_items(model, "heroes");
  const Value* cont = jget_items(model, "continue");
  const Value* shelves = jget_items(model, "shelves");
  const Value* featured = jget_items(model, "featured");
  if (!heroes && !cont && !shelves && !featured) {
    quor_empty(sb, "Nothing to show yet", "The catalogue has no titles for this profile right now.", "", "");
    return;
  }
  quor_hero(sb, heroes, kTitlePattern);
  if (cont) continue_shelf(sb, *cont);
  if (shelves)
    for (const Value& shelf : shelves->GetArray()) model_shelf(sb, shelf);
  if (featured) {
    quor_shelf_begin(sb, "Featured", "now playing", QUOR_SHELF_POSTER, "");
    for (const Value& card : featured->GetArray()) quor_card(sb, card, QUOR_SHELF_POSTER, kTitlePattern, nullptr);
    quor_shelf_end(sb);
  }
}

void quor_home_page(sbuf& sb, const Value& model) {
  quor_page_begin(sb, "DRAVE+", "home");
  quor_home_content(sb, model);
  quor_page_end(sb);
}

}  // namespace quor::web
