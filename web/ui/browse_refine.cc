/*
 * Builds the controls that refine a browse view, and the message for filters that match nothing.
 * Each link is made by changing a copy of the current query and passing it to browse_href at page
 * 1, so whatever is not changed is kept. The form does the same through its fields, with genre
 * choices gathered from the model. Nothing is stored between calls: the query alone decides what
 * is marked or selected.
 */
#include "web/ui/browse_refine.h"

#include <algorithm>
#include <array>

#include "web/core/links.h"
#include "web/ui/grid.h"
#include "web/ui/ui.h"

namespace quor::web {

namespace json = quor::json;

namespace {

// Folds only the letters A to Z; other bytes, such as those of accented letters in UTF-8, stay as
// they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool less_text(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return lower(x) < lower(y); });
}
// Equality is derived from the ordering, so equal texts always end up side by side after a sort
// with less_text.
bool same_text(const std::string& a, const std::string& b) { return !less_text(a, b) && !less_text(b, a); }

// Anything but a non-empty string is skipped, and a null or non-array list adds nothing. The texts
// are copied, so they outlive the model.
void add_strings(const json::Value* list, std::vector<std::string>& out) {
  if (!list || !list->IsArray()) return;
  for (const json::Value& g : list->GetArray())
    if (g.IsString() && g.GetStringLength() > 0) out.emplace_back(json::as_view(g));
}

// An empty value writes no field, which keeps empty parameters out of the submitted address.
void hidden(sbuf& sb, std::string_view name, std::string_view value) {
  if (value.empty()) return;
  sb_puts(sb, "<input type='hidden' name='");
  sb_html(sb, name);
  sb_puts(sb, "' value='");
  sb_html(sb, value);
  sb_puts(sb, "'>");
}

void option(sbuf& sb, std::string_view value, std::string_view label, bool selected) {
  sb_puts(sb, "<option value='");
  sb_html(sb, value);
  sb_puts(sb, selected ? "' selected>" : "'>");
  sb_html(sb, label);
  sb_puts(sb, "</option>");
}

// The name and label are printed without escaping, so pass only fixed texts. A year of 0 means
// unset and leaves the field blank.
void year_field(sbuf& sb, std::string_view name, std::string_view label, int year) {
  sb_printf(sb,
            "<label class='bf-field bf-year'><span>%.*s</span><input type='number' name='%.*s' min='%d' max='%d' "
            "inputmode='numeric' placeholder='Year' value='",
            static_cast<int>(label.size()), label.data(), static_cast<int>(name.size()), name.data(), BROWSE_YEAR_MIN,
            BROWSE_YEAR_MAX);
  if (year) sb_printf(sb, "%d", year);
  sb_puts(sb, "'></label>");
}

}  // namespace

std::vector<std::string> browse_genre_options(const json::Value& model, const std::string& chosen) {
  std::vector<std::string> out;
  // An array in the model is used even when it is empty; the cards are read only when there is
  // none.
  if (const json::Value* all = json::get(model, "genres"); all && all->IsArray()) {
    add_strings(all, out);
  } else if (const json::Value* cards = jget_items(model, "cards")) {
    for (const json::Value& card : cards->GetArray())
      if (card.IsObject()) add_strings(json::get(card, "genres"), out);
  }
  // Added last on purpose: the stable sort keeps it behind an equal genre from the list, and
  // unique keeps the first, so "Drama" in the list wins over a chosen "drama".
  if (!chosen.empty()) out.push_back(chosen);
  std::stable_sort(out.begin(), out.end(), less_text);
  out.erase(std::unique(out.begin(), out.end(), same_text), out.end());
  return out;
}

void browse_sort_links(sbuf& sb, const BrowseQuery& q) {
  struct Choice {
    BrowseSort sort;
    const char* label;
  };
  const bool row_view = !q.row.empty();
  // A kind's playlist is in rating order already: "Rating" is its plain address.
  const std::array<Choice, 4> choices = {{{BrowseSort::none, row_view ? "Shelf order" : "Rating"},
                                          {BrowseSort::rating, "Rating"},
                                          {BrowseSort::year, "Year"},
                                          {BrowseSort::title, "Title"}}};
  // In a kind view the rating sort is treated as no sort, so that the one Rating link shown is
  // marked for both.
  const BrowseSort current = !row_view && q.filters.sort == BrowseSort::rating ? BrowseSort::none : q.filters.sort;
  sb_puts(sb, "<nav class='browse-sort' aria-label='Sort'><span class='bf-label'>Sort</span>");
  for (const Choice& c : choices) {
    // Without this skip a kind view would show two Rating links.
    if (!row_view && c.sort == BrowseSort::rating) continue;
    BrowseQuery view = q;
    view.filters.sort = c.sort;
    sb_puts(sb, "<a class='chip' href='");
    sb_html(sb, browse_href(view, 1));
    sb_puts(sb, c.sort == current ? "' aria-current='true'>" : "'>");
    sb_puts(sb, c.label);
    sb_puts(sb, "</a>");
  }
  sb_puts(sb, "</nav>");
}

// A GET form replaces the query part of its action, so everything the view must keep has to be a
// field. The page is not among them, and applying filters starts at page 1.
void browse_filter_form(sbuf& sb, const json::Value& model, const BrowseQuery& q) {
  const bool row_view = !q.row.empty();
  const BrowseFilters& f = q.filters;
  sb_puts(sb, "<form class='browse-filters' method='get' action='");
  sb_html(sb, quor_link("/browse"));
  sb_puts(sb, "' aria-label='Filter titles'>");
  // The type is a hidden field here and a select in a kind view, never both, so it is sent at most
  // once.
  if (row_view) {
    hidden(sb, "row", q.row);
    hidden(sb, "type", browse_type_name(f.type));
  } else {
    hidden(sb, "kind", q.kind);
    hidden(sb, "list", q.list);
  }
  hidden(sb, "sort", browse_sort_name(f.sort));
  if (!row_view) {
    sb_puts(sb, "<label class='bf-field'><span>Type</span><select name='type'>");
    option(sb, "", "Movies & series", f.type == BrowseType::any);
    option(sb, "movie", "Movies", f.type == BrowseType::movie);
    option(sb, "series", "Series", f.type == BrowseType::series);
    sb_puts(sb, "</select></label>");
  }
  sb_puts(sb, "<label class='bf-field'><span>Genre</span><select name='genre'>");
  option(sb, "", "Any genre", f.genre.empty());
  // Compared without case, so a chosen "drama" still selects "Drama".
  for (const std::string& g : browse_genre_options(model, f.genre)) option(sb, g, g, same_text(g, f.genre));
  sb_puts(sb, "</select></label>");
  year_field(sb, "from", "From", f.from);
  year_field(sb, "to", "To", f.to);
  sb_puts(sb, "<label class='bf-field'><span>Rating</span><select name='min'>");
  option(sb, "", "Any rating", f.min_tenths == 0);
  std::vector<int> steps = {50, 60, 70, 80, 90};
  // A minimum outside the steps is inserted in order: 72 goes before 80, giving 50, 60, 70, 72,
  // 80, 90. Otherwise no option would be selected and the next Apply would drop it.
  if (f.min_tenths && std::find(steps.begin(), steps.end(), f.min_tenths) == steps.end())
    steps.insert(std::upper_bound(steps.begin(), steps.end(), f.min_tenths), f.min_tenths);
  for (const int tenths : steps)
    option(sb, browse_min_text(tenths), browse_min_text(tenths) + "+", f.min_tenths == tenths);
  sb_puts(sb, "</select></label><button class='quor-btn small' type='submit'>Apply</button>");
  if (f.narrowing()) {
    sb_puts(sb, "<a class='bf-clear' href='");
    sb_html(sb, browse_loosened_href(q));
    sb_puts(sb, "'>Clear filters</a>");
  }
  sb_puts(sb, "</form>");
}

// All filters are reset and the sort is copied back, so a filter added later is cleared here too.
std::string browse_loosened_href(const BrowseQuery& q) {
  BrowseQuery loose = q;
  loose.filters = BrowseFilters{};
  loose.filters.sort = q.filters.sort;
  return browse_href(loose, 1);
}

void browse_no_match(sbuf& sb, const json::Value& model, const BrowseQuery& q) {
  // A missing listTotal reads as 0 and selects the wording without a number.
  const std::int64_t all = model_int(model, "listTotal", 0);
  std::string text =
      all > 0 ? "None of the " + std::to_string(all) + (all == 1 ? " title" : " titles") + " here match these filters."
              : "No title here matches these filters.";
  text += " Clear them to see the whole list, or widen the years or the rating.";
  quor_empty(sb, "No titles match", text, browse_loosened_href(q), "Clear filters", 2);
}

}  // namespace quor::web
