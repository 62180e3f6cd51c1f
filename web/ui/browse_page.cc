/*
 * Renders one browse view as a complete HTML page into the caller's buffer, from the API's parsed
 * answer and the query that asked for it. A non-empty row in the query selects the shelf layout
 * with type tabs; otherwise the page gets kind tabs and playlist chips. The filters and page links
 * come from the query, while headings, counts and cards come from the model, so both must describe
 * the same request. Output is appended in document order between quor_page_begin and
 * quor_page_end.
 */
#include "web/ui/browse_page.h"

#include <array>
#include <vector>

#include "common/text_codec.h"
#include "web/core/links.h"
#include "web/ui/browse_refine.h"
#include "web/ui/grid.h"
#include "web/ui/page.h"
#include "web/ui/ui.h"

namespace quor::web {

namespace json = quor::json;

namespace {

struct KindTab {
  const char* kind;
  const char* label;
  const char* nav;  // the navigation tab it lights up, or ""
};
// The order here is the order of the tabs. "production" has an empty nav, so the Originals view
// lights no navigation tab.
constexpr std::array<KindTab, 3> kKinds = {{
    {"movies", "Movies", "movies"},
    {"series", "Series", "series"},
    {"production", "Originals", ""},
}};

// No page number is added, so a switch of kind or playlist starts at page 1. The filters' query
// text brings its own leading "&": series with the rating sort and genre Drama gives
// "/browse?kind=series&sort=rating&genre=Drama".
std::string kind_href(std::string_view kind, std::string_view list, const BrowseFilters& filters) {
  std::string path = "/browse?kind=" + percent_encode(kind);
  if (!list.empty()) path += "&list=" + percent_encode(list);
  return quor_link(path + filters.query());
}

// The result points into the model and is valid only while the model lives; it is null when no
// group has this kind.
const json::Value* group_of(const json::Value& model, std::string_view kind) {
  const json::Value* kinds = jget_items(model, "kinds");
  if (!kinds) return nullptr;
  for (const json::Value& g : kinds->GetArray())
    if (jget_str(g, "kind") == kind) return &g;
  return nullptr;
}

// The kinds; a kind's playlists differ, so the playlist is dropped and the rest is kept.
void kind_tabs(sbuf& sb, const BrowseQuery& q) {
  std::vector<quor_label> tabs;
  int index = -1;
  for (const KindTab& k : kKinds) {
    // Taken before the push, so the size is the position of the tab about to be added. It stays -1
    // when the kind matches none.
    if (q.kind == k.kind) index = static_cast<int>(tabs.size());
    tabs.push_back({k.label, kind_href(k.kind, "", q.filters)});
  }
  quor_tabs_begin(sb, &tabs, index);
  quor_tabs_end(sb);
}

// A shelf (a genre, a collection) holds movies and series: its tabs pick the type and keep
// the shelf, the sort and the other filters.
void row_tabs(sbuf& sb, const BrowseQuery& q) {
  constexpr std::array<std::pair<BrowseType, const char*>, 3> kTypes = {
      {{BrowseType::any, "All"}, {BrowseType::movie, "Movies"}, {BrowseType::series, "Series"}}};
  std::vector<quor_label> tabs;
  int index = -1;
  for (const auto& [type, label] : kTypes) {
    if (q.filters.type == type) index = static_cast<int>(tabs.size());
    // Each tab changes a copy, so that only the type differs from the current view; the link goes
    // to page 1 because the lists differ in length.
    BrowseQuery view = q;
    view.filters.type = type;
    tabs.push_back({label, browse_href(view, 1)});
  }
  quor_tabs_begin(sb, &tabs, index);
  quor_tabs_end(sb);
}

// The caller passes the model's list name as current, not the query's, so the default playlist can
// be marked even when the visitor named none.
void playlist_chips(sbuf& sb, const json::Value* group, std::string_view kind, std::string_view current,
                    const BrowseFilters& filters) {
  const json::Value* playlists = group ? jget_items(*group, "playlists") : nullptr;
  if (!playlists) return;
  std::vector<quor_label> chips;
  int index = -1;
  for (const json::Value& p : playlists->GetArray()) {
    const std::string_view name = jget_str(p, "name").value_or("");
    // A playlist without a name is skipped, which is why the index counts chips and not array
    // positions.
    if (name.empty()) continue;
    if (name == current) index = static_cast<int>(chips.size());
    chips.push_back({std::string(name), kind_href(kind, name, filters)});
  }
  sb_puts(sb, "<div class='browse-chips' aria-label='Playlists'>");
  quor_chips(sb, &chips, index);
  sb_puts(sb, "</div>");
}

// "12 titles", or "12 of 140 titles" when filters leave some out.
std::string titles_text(const json::Value& model, const BrowseQuery& q) {
  const std::int64_t total = model_int(model, "total", 0);
  const std::int64_t all = model_int(model, "listTotal", 0);
  std::string text = std::to_string(total);
  if (q.filters.narrowing() && all > total) text += " of " + std::to_string(all);
  // The noun follows the last number printed: "1 title", but "1 of 140 titles".
  return text + ((q.filters.narrowing() && all > total ? all : total) == 1 ? " title" : " titles");
}

}  // namespace

void quor_browse_page(sbuf& sb, const json::Value& model, const BrowseQuery& q) {
  const bool row_view = !q.row.empty();
  const json::Value* row = json::get_present(model, "row");
  const std::string_view list = jget_str(model, "list").value_or("");
  const std::string_view kind_title = jget_str(model, "title").value_or("Browse");
  // A shelf view whose model has no row falls back to the model's own title, and then to "Browse".
  const std::string heading(row_view && row ? jget_str(*row, "title").value_or("Browse") : kind_title);

  const char* nav = "";
  for (const KindTab& k : kKinds)
    if (!row_view && q.kind == k.kind) nav = k.nav;
  quor_page_begin(sb, heading + " \xC2\xB7 DRAVE+", nav);

  sb_puts(sb, "<div class='quor-wrap browse'><header class='browse-head'><h1 class='browse-title'>");
  sb_html(sb, heading);
  sb_puts(sb, "</h1>");
  if (!row_view && !list.empty()) {
    sb_puts(sb, "<p class='browse-sub'>");
    sb_html(sb, list);
    sb_puts(sb, " &middot; ");
    sb_html(sb, titles_text(model, q));
    sb_puts(sb, "</p>");
  } else if (row_view) {
    sb_puts(sb, "<p class='browse-sub'>");
    sb_html(sb, titles_text(model, q));
    sb_puts(sb, "</p>");
  }
  sb_puts(sb, "</header>");
  if (row_view)
    row_tabs(sb, q);
  else
    kind_tabs(sb, q);
  if (!row_view) playlist_chips(sb, group_of(model, q.kind), q.kind, list, q.filters);
  sb_puts(sb, "<div class='browse-refine'>");
  browse_sort_links(sb, q);
  browse_filter_form(sb, model, q);
  sb_puts(sb, "</div>");
  if (const auto warning = jget_str(model, "warning")) {
    sb_puts(sb, "<p class='browse-warn' role='status'>");
    sb_html(sb, *warning);
    sb_puts(sb, "</p>");
  }
  quor_degraded_notice(sb, model);

  // An empty cards array comes back as null, so it reaches the branches below. Active filters are
  // checked first, since then the way out is to clear them, not to go home.
  const json::Value* cards = jget_items(model, "cards");
  if (cards) {
    quor_poster_grid(sb, cards);
  } else if (q.filters.narrowing()) {
    browse_no_match(sb, model, q);
  } else {
    quor_empty(sb, "Nothing here yet",
               list.empty() && !row_view ? "This section has no playlists right now."
                                         : "This list has no titles to show right now.",
               quor_link("/"), "Back to Home", 2);
  }
  // Missing numbers count as page 1 of 1. The links are built from the query, so they keep its
  // shelf or playlist, sort and filters.
  const std::int64_t page = model_int(model, "page", 1);
  quor_pager(sb, page, model_int(model, "pages", 1), [&](std::int64_t p) { return browse_href(q, p); });
  sb_puts(sb, "</div>\n");
  quor_page_end(sb);
}

}  // namespace quor::web
