// Buttons, titles, the empty state and the blocks of a title page.
#include <algorithm>
#include <cstdio>

#include "common/none_text.h"
#include "common/text_codec.h"
#include "web/core/links.h"
#include "web/ui/card.h"
#include "web/ui/html.h"
#include "web/ui/jread.h"
#include "web/ui/ui.h"

namespace quor::web {

using quor::json::Value;

// The view points into the JSON document, so it must not outlive it. Numbers and booleans are not
// converted: they count as absent.
std::optional<std::string_view> jget_str(const Value& obj, std::string_view key) {
  const Value* v = quor::json::get_present(obj, key);
  if (!v || !v->IsString() || quor_text_is_none(quor::json::as_view(*v))) return std::nullopt;
  return quor::json::as_view(*v);
}

// Missing, mistyped and empty all give null, so a caller that gets a pointer can read the first
// element without a further check.
const Value* jget_items(const Value& obj, std::string_view key) {
  const Value* v = quor::json::get_present(obj, key);
  return v && v->IsArray() && !v->Empty() ? v : nullptr;
}

// The id is percent-encoded before it goes in, so "a&b" stays one query value. A pattern without
// "%s" is used as it stands and the id is dropped. The length limit applies before quor_link, so
// the site prefix does not count towards the 511 bytes.
std::string quor_pattern_href(std::string_view pattern, std::string_view id) {
  std::string path(pattern);
  if (const auto at = path.find("%s"); at != std::string::npos) path.replace(at, 2, percent_encode(id));
  if (path.size() > 511) path.resize(511);
  return quor_link(path);
}

void quor_icon(sbuf& sb, std::string_view key) {
  const char* content = nullptr;
  if (key == "play")
    content = "<path d='M6 4l14 8-14 8z' fill='currentColor' stroke='none'/>";
  else if (key == "plus")
    content = "<path d='M12 5v14M5 12h14'/>";
  else if (key == "check")
    content = "<path d='M4 12.5l5 5L20 6.5'/>";
  else if (key == "info")
    content = "<circle cx='12' cy='12' r='9'/><path d='M12 11v6M12 7.6v.1'/>";
  // Leaving before the svg tag opens means an unknown or empty key adds no markup, which lets
  // quor_button pass its icon on unchecked.
  if (!content) return;
  sb_puts(sb, "<svg class='ico' viewBox='0 0 24 24' aria-hidden='true'>");
  sb_puts(sb, content);
  sb_puts(sb, "</svg>");
}

void quor_button(sbuf& sb, std::string_view href, std::string_view text, std::string_view icon,
                 std::string_view variant) {
  // One flag picks the opening tag, the href and the closing tag, so they must keep agreeing: an
  // empty href gives a span that looks like a button but leads nowhere.
  const bool link = !href.empty();
  sb_puts(sb, link ? "<a class='quor-btn" : "<span class='quor-btn");
  // The variant joins the class attribute that is still open here, hence the leading space;
  // "small" gives the class "quor-btn small".
  if (!variant.empty()) {
    sb_puts(sb, " ");
    sb_html(sb, variant);
  }
  sb_puts(sb, "'");
  if (link) {
    sb_puts(sb, " href='");
    sb_html(sb, href);
    sb_puts(sb, "'");
  }
  sb_puts(sb, ">");
  quor_icon(sb, icon);
  sb_html(sb, text);
  sb_puts(sb, link ? "</a>" : "</span>");
}

void quor_section_title(sbuf& sb, std::string_view text) { html_elem(sb, "h2", "quor-sec-title", text); }

void quor_empty(sbuf& sb, std::optional<std::string_view> heading, std::string_view text, std::string_view href,
                std::string_view label, int level) {
  // Any level other than 2 falls back to h1. The same name is used for the closing tag below.
  const char* h = level == 2 ? "h2" : "h1";
  sb_printf(sb, "<div class='quor-wrap'><div class='quor-empty'><%s>", h);
  // The default text stands in for a missing heading, not for an empty one, which is drawn empty.
  sb_html(sb, heading.value_or("Nothing here"));
  sb_printf(sb, "</%s>", h);
  if (!text.empty()) {
    sb_puts(sb, "<p>");
    sb_html(sb, text);
    sb_puts(sb, "</p>");
  }
  // A button needs both an address and words; with one of them missing the block ends after its
  // text.
  if (!href.empty() && !label.empty()) quor_button(sb, href, label, "", "");
  sb_puts(sb, "</div></div>");
}

// Leaves the section and its body, grid and main divs open, so the caller can add further blocks
// to the main column. quor_detail_hero_end must follow to close these four elements, innermost
// first; the backdrop and poster divs are already closed here.
void quor_detail_hero_begin(sbuf& sb, std::string_view title, std::string_view backdrop, std::string_view poster,
                            std::string_view tagline, std::string_view logo) {
  sb_puts(sb, "<section class='detail-hero'>");
  if (!backdrop.empty()) {
    sb_puts(sb, "<div class='detail-backdrop'>");
    html_picture(sb, {.url = backdrop, .size = "w1280", .loading = "eager", .async = true});
    sb_puts(sb, "</div>");
  }
  // Without a poster the text takes the whole width rather than a squeezed second column.
  sb_puts(sb, poster.empty() ? "<div class='quor-wrap detail-body'><div class='detail-grid no-poster'>"
                             : "<div class='quor-wrap detail-body'><div class='detail-grid'>");
  if (!poster.empty()) {
    sb_puts(sb, "<div class='detail-poster'>");
    html_picture(sb, {.url = poster, .size = "w500", .alt = std::string(title) + " poster"});
    sb_puts(sb, "</div>");
  }
  sb_puts(sb, "<div class='detail-main'>");
  // The heading is the logo when it can be drawn, else the title as text: one h1 either way.
  if (!quor_img(logo, "w500").empty()) {
    sb_puts(sb, "<h1 class='detail-title-logo'>");
    html_picture(sb, {.url = logo, .size = "w500", .alt = title, .cls = "hero-logo"});
    sb_puts(sb, "</h1>");
  } else {
    html_elem(sb, "h1", "detail-title", title);
  }
  if (!tagline.empty()) {
    sb_puts(sb, "<p class='detail-tagline'>");
    sb_html(sb, tagline);
    sb_puts(sb, "</p>");
  }
}

void quor_detail_hero_end(sbuf& sb) { sb_puts(sb, "</div></div></div></section>\n"); }

// A negative score is absent and gets no chip, while 0 is drawn. With no score at all not even the
// row's wrapper is written.
void quor_ratings_row(sbuf& sb, double imdb, double rotten, double metacritic) {
  if (imdb < 0 && rotten < 0 && metacritic < 0) return;
  // Some sources give percentages above 100; a score is drawn as at most the full mark.
  imdb = std::min(imdb, 1.0);
  // Capping from above leaves negative values as they are, so an absent score is still recognised
  // below; 1.2 becomes 1.0 and reads 100%.
  rotten = std::min(rotten, 1.0);
  metacritic = std::min(metacritic, 1.0);
  sb_puts(sb, "<div class='ratings-row'>");
  if (imdb >= 0) {
    // Works in thousandths and then drops the last digit: 0.875 gives 875, drawn as 875 / 100 = 8
    // and 75 / 10 = 7, so "8.7". The added half keeps a product that lands just below a whole
    // number from losing one. A full 1.0 gives 1000 and reads "10.0".
    const long long n = static_cast<long long>(imdb * 1000 + 0.5);
    sb_printf(sb,
              "<span class='rating-chip'><i class='rating-mark' style=\"background-image:url('%s')\"></i>"
              "%lld.%lld<small>/10 IMDb</small></span>",
              card_brand_imdb().c_str(), n / 100, (n % 100) / 10);
  }
  // Rounds to the nearest whole percent: 0.91 gives 91.5, cut to 91.
  if (rotten >= 0)
    sb_printf(sb,
              "<span class='rating-chip'><i class='rating-mark' style=\"background-image:url('%s')\"></i>"
              "%lld%%<small>RT</small></span>",
              card_brand_rotten().c_str(), static_cast<long long>(rotten * 100 + 0.5));
  if (metacritic >= 0)
    sb_printf(sb, "<span class='rating-chip'>%lld<small>Metascore</small></span>",
              static_cast<long long>(metacritic * 100 + 0.5));
  sb_puts(sb, "</div>");
}

namespace {

// Shared by chips and tabs. cls is written unescaped, so it must stay a fixed class name. A
// current outside the list's range, such as -1, marks no entry.
void label_list(sbuf& sb, const std::vector<quor_label>& list, int current, const char* cls) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const quor_label& e = list[i];
    const bool link = !e.href.empty();
    // The link format stops inside the open href quote so that the address can go through sb_html;
    // the quote is closed right after it. Both formats take the class as their one argument.
    sb_printf(sb, link ? "<a class='%s' href='" : "<span class='%s'", cls);
    if (link) {
      sb_html(sb, e.href);
      sb_puts(sb, "'");
    }
    if (static_cast<int>(i) == current) sb_puts(sb, " aria-current='page'");
    sb_puts(sb, ">");
    sb_html(sb, e.label);
    sb_puts(sb, link ? "</a>" : "</span>");
  }
}

}  // namespace

// A null list draws nothing, whereas an empty one still draws the empty wrapper.
void quor_chips(sbuf& sb, const std::vector<quor_label>* list, int current) {
  if (!list) return;
  sb_puts(sb, "<div class='chips'>");
  label_list(sb, *list, current, "chip");
  sb_puts(sb, "</div>");
}

// The nav element stays open after the labels until quor_tabs_end closes it.
void quor_tabs_begin(sbuf& sb, const std::vector<quor_label>* list, int current) {
  if (!list) return;
  sb_puts(sb, "<nav class='tabs'>");
  label_list(sb, *list, current, "tab");
}

void quor_tabs_end(sbuf& sb) { sb_puts(sb, "</nav>"); }

namespace {

void info_row(sbuf& sb, std::string_view key, std::string_view value) {
  sb_puts(sb, "<div class='info-row'><dt>");
  sb_html(sb, key);
  sb_puts(sb, "</dt><dd>");
  sb_html(sb, value);
  sb_puts(sb, "</dd></div>");
}

// The rows as a list; no list at all when there is no row.
void info_list(sbuf& sb, const sbuf& rows) {
  if (rows.view().empty()) return;
  sb_puts(sb, "<dl class='info-grid'>");
  // The rows were escaped by info_row when they were built, so they are copied as markup; escaping
  // them again would show the tags as text.
  sb_puts(sb, rows.view());
  sb_puts(sb, "</dl>");
}

}  // namespace

// Rows collect in a buffer of their own, because whether the list element is needed is known after
// the last row is checked. A row whose key or value is blank or not a string is skipped.
void quor_info_grid(sbuf& sb, const Value* rows) {
  if (!rows || !rows->IsArray() || rows->Empty()) return;
  sbuf list;
  for (const Value& row : rows->GetArray()) {
    const auto key = jget_str(row, "key");
    const auto value = jget_str(row, "value");
    if (key && value) info_row(list, *key, *value);
  }
  info_list(sb, list);
}

// The order on the page comes from this table, not from the order of the JSON members, and a
// member the table does not name is not drawn.
void quor_info_grid_obj(sbuf& sb, const Value* facts) {
  if (!facts || !facts->IsObject()) return;
  static constexpr std::pair<std::string_view, std::string_view> kRows[] = {
      {"rated", "Rated"},   {"released", "Released"},    {"actors", "Actors"},
      {"awards", "Awards"}, {"boxOffice", "Box office"}, {"country", "Country"}};
  sbuf list;
  for (const auto& [key, label] : kRows)
    if (const auto value = jget_str(*facts, key)) info_row(list, label, *value);
  info_list(sb, list);
}

void quor_episode_row(sbuf& sb, const Value& episode, std::string_view play_href, const EpisodeState& state) {
  const int season = jread_int(quor::json::get_present(episode, "season"));
  const int index = jread_int(quor::json::get_present(episode, "index"));
  // Season and index form the row's id, so season 2, index 5 can be reached with the fragment
  // "ep-2-5".
  sb_printf(sb, "<article class='ep-row%s' id='ep-%d-%d'>", state.watched ? " watched" : "", season, index);
  sb_puts(sb, "<div class='ep-still'>");
  if (const auto picture = jget_str(episode, "picture"))
    html_picture(sb, {.url = *picture, .size = "w342", .loading = "lazy", .async = true});
  // A fraction of 0 still draws a bar, an empty one; the default of -1 leaves it out.
  if (state.fraction >= 0) {
    // The rounded percent serves both the spoken label and the bar's width, so the two agree:
    // 0.426 gives 43.
    const int percent = static_cast<int>(state.fraction * 100 + 0.5);
    sb_printf(sb, "<span class='ep-bar' role='img' aria-label='%d%% watched'><span style='width:%d%%'></span></span>",
              percent, percent);
  }
  sb_puts(sb, "</div><div class='ep-main'><div class='ep-title'>");
  // Prefers the label, then the title; with neither the heading is left empty.
  sb_html(sb, jget_str(episode, "label").value_or(jget_str(episode, "title").value_or("")));
  if (state.watched) {
    sb_puts(sb, "<span class='ep-tick' role='img' aria-label='Watched'>");
    quor_icon(sb, "check");
    sb_puts(sb, "</span>");
  }
  sb_puts(sb, "</div>");
  if (const auto desc = jget_str(episode, "description")) {
    sb_puts(sb, "<p class='ep-desc'>");
    sb_html(sb, *desc);
    sb_puts(sb, "</p>");
  }
  const auto date = jget_str(episode, "airDate");
  if ((date && !date->empty()) || state.minutes > 0) {
    sb_puts(sb, "<div class='ep-date'>");
    if (date) sb_html(sb, *date);
    // The middle dot, written as its UTF-8 bytes, stands between two values, so a date or a
    // runtime alone gets no separator.
    if (date && !date->empty() && state.minutes > 0) sb_puts(sb, " \xC2\xB7 ");
    if (state.minutes > 0) sb_printf(sb, "%d min", state.minutes);
    sb_puts(sb, "</div>");
  }
  sb_puts(sb, "</div><div class='ep-actions'>");
  if (!play_href.empty()) quor_button(sb, play_href, "Play", "play", "small");
  // Actions are ready markup and go out unescaped: whoever fills them must escape any data inside.
  // They are written even when there is no Play button.
  sb_puts(sb, state.actions.c_str());
  sb_puts(sb, "</div></article>");
}

}  // namespace quor::web
