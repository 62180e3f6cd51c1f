#include "web/ui/home_page.h"

#include <optional>
#include <set>

#include "common/text_codec.h"
#include "web/core/links.h"
#include "web/ui/cards.h"
#include "web/ui/jread.h"
#include "web/ui/page.h"
#include "web/ui/shelf_repeats.h"
#include "web/ui/ui.h"

namespace quor::web {

using quor::json::Value;

namespace {

constexpr std::size_t kContinueMax = 20;

// Readable names for the upstream's own list names.
struct KnownList {
  std::string_view raw;
  std::string_view title;
};
constexpr KnownList kKnownLists[] = {
    {"MoviePopular", "Popular Movies"},         {"TVShowPopular", "Popular TV Shows"},
    {"MovieTopRated", "Top Rated Movies"},      {"TVShowTopRated", "Top Rated TV Shows"},
    {"MovieNowPlaying", "In Cinemas Now"},      {"MovieUpcoming", "Coming Soon"},
    {"TVShowOnTheAir", "On the Air This Week"}, {"TVShowAiringToday", "Airing Today"},
    {"MovieTrending", "Trending Movies"},       {"TVShowTrending", "Trending TV Shows"},
};

// The titles already used on the page: no two shelves share one.
class ShelfTitles {
 public:
  // `title` when it is free, else `alternative`, else the title numbered.
  std::string claim(std::string title, std::string_view alternative) {
    if (!used_.contains(title)) return take(std::move(title));
    if (!alternative.empty() && !used_.contains(std::string(alternative))) return take(std::string(alternative));
    for (int n = 2;; ++n)
      if (std::string numbered = title + " (" + std::to_string(n) + ")"; !used_.contains(numbered))
        return take(std::move(numbered));
  }

 private:
  std::string take(std::string title) {
    used_.insert(title);
    return title;
  }
  std::set<std::string> used_;
};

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
  const char* kind = group == "Movies"      ? "movies"
                     : group == "Series"    ? "series"
                     : group == "Playlists" ? "production"
                                            : "";
  if (*kind && !title.empty()) return quor_link(std::string("/browse?kind=") + kind + "&list=" + percent_encode(title));
  const std::string_view id = jget_str(shelf, "id").value_or("");
  return id.empty() ? std::string() : quor_link("/browse?row=" + percent_encode(id));
}

// The title a model shelf takes on the page; none for a shelf without cards.
std::optional<std::string> claim_shelf_title(const Value& shelf, ShelfTitles& titles) {
  if (!jget_items(shelf, "items")) return std::nullopt;
  const std::string_view title = jget_str(shelf, "title").value_or("Shelf");
  const std::string_view group = jget_str(shelf, "group").value_or("");
  std::string shown = home_shelf_title(title);
  const std::string qualified = group == "Movies" ? shown + " Movies" : group == "Series" ? shown + " TV Shows" : "";
  return titles.claim(std::move(shown), qualified);
}

// The profile's watchlist, newest first, with the way to the whole list. Titles the
// visitor chose stay on it when they hide watched ones.
void my_list_shelf(sbuf& sb, const Value& items) {
  quor_shelf_begin(sb, "My List", "", QUOR_SHELF_POSTER, quor_link("/watchlist"));
  for (const Value& card : items.GetArray()) quor_card(sb, card, QUOR_SHELF_POSTER, kTitlePattern, nullptr);
  quor_shelf_end(sb);
}

void model_shelf(sbuf& sb, const Value& shelf, const std::string& shown) {
  const std::string_view title = jget_str(shelf, "title").value_or("Shelf");
  quor_shelf_begin(sb, shown, "", QUOR_SHELF_POSTER, see_all_href(shelf, title));
  for (const Value& card : jget_items(shelf, "items")->GetArray()) quor_shelf_card(sb, card, kTitlePattern);
  quor_shelf_end(sb);
}

// What the availability dots on the cards mean, next to the genre row.
void dots_legend(sbuf& sb) {
  sb_puts(sb,
          "<p class='dots-legend' id='dotsLegend'><span><i class='pc-dot y' aria-hidden='true'></i>Ready to play</span>"
          "<span><i class='pc-dot' aria-hidden='true'></i>Streams fastest</span></p>");
}

// Every genre of the model as a chip leading to its browse view.
void genre_row(sbuf& sb, const Value& genres) {
  sb_puts(sb, "<nav class='genre-row' aria-label='Genres'><h2 class='vh'>Genres</h2><div class='chips' data-rove>");
  for (const Value& genre : genres.GetArray()) {
    const std::string_view name = jget_str(genre, "name").value_or("");
    const std::string_view id = jget_str(genre, "id").value_or("");
    if (name.empty() || id.empty()) continue;
    sb_puts(sb, "<a class='chip' href='");
    sb_html(sb, quor_link("/browse?row=" + percent_encode(id)));
    sb_puts(sb, "'>");
    sb_html(sb, name);
    sb_puts(sb, "</a>");
  }
  sb_puts(sb, "</div></nav>");
}

}  // namespace

std::string home_shelf_title(std::string_view raw) {
  for (const KnownList& known : kKnownLists)
    if (known.raw == raw) return std::string(known.title);
  if (raw.find(' ') != std::string_view::npos) return std::string(raw);
  // An unknown list name in one word: split it into words at its capitals ("TVShowNew"
  // gives "TV Show New").
  const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (i > 0 && upper(c) && (lower(raw[i - 1]) || (upper(raw[i - 1]) && i + 1 < raw.size() && lower(raw[i + 1]))))
      out += ' ';
    out += c;
  }
  return out;
}

int quor_home_shelf_count(const Value& model) {
  if (!model.IsObject()) return 0;
  const Value* shelves = jget_items(model, "shelves");
  const int count = shelves ? static_cast<int>(shelves->Size()) : 0;
  return count + (jget_items(model, "featured") ? 1 : 0);
}

namespace {

// The titles a list of cards shows, in order.
ShelfIds card_ids(const Value* items) {
  ShelfIds ids;
  if (!items) return ids;
  for (const Value& card : items->GetArray())
    if (const auto id = card.IsObject() ? jget_str(card, "imDbId") : std::nullopt) ids.push_back(*id);
  return ids;
}

// Shelves from..to of the page (the model's shelves, then the featured titles). Titles are
// claimed from the page's start, so a later part names its shelves as the whole page would.
// A shelf that repeats an earlier one is left out.
void draw_shelves(sbuf& sb, const Value& model, int from, int to) {
  ShelfTitles titles;
  if (jget_items(model, "continue")) titles.claim("Continue Watching", "");
  if (jget_items(model, "watchlist")) titles.claim("My List", "");
  const Value* shelves = jget_items(model, "shelves");
  const Value* featured = jget_items(model, "featured");
  std::vector<ShelfIds> ids;
  if (shelves)
    for (const Value& shelf : shelves->GetArray())
      ids.push_back(card_ids(shelf.IsObject() ? jget_items(shelf, "items") : nullptr));
  ids.push_back(card_ids(featured));
  const std::vector<bool> repeats = shelf_repeats(ids);
  int index = 0;
  if (shelves) {
    for (const Value& shelf : shelves->GetArray()) {
      if (index >= to) return;
      const bool repeat = repeats[static_cast<std::size_t>(index)];
      const auto shown = repeat ? std::nullopt : claim_shelf_title(shelf, titles);
      if (index++ >= from && shown) model_shelf(sb, shelf, *shown);
    }
  }
  if (!featured || index < from || index >= to || repeats.back()) return;
  const std::string title = titles.claim("Featured", "Now Playing");
  quor_shelf_begin(sb, title, title == "Now Playing" ? "" : "now playing", QUOR_SHELF_POSTER, "");
  for (const Value& card : featured->GetArray()) quor_shelf_card(sb, card, kTitlePattern);
  quor_shelf_end(sb);
}

// Where the next part begins when shelves remain after `next`: with the page script the
// part is fetched as the block nears the viewport; without it the link opens it as a page.
void more_block(sbuf& sb, const Value& model, int next) {
  if (next >= quor_home_shelf_count(model)) return;
  const std::string from = std::to_string(next);
  sb_puts(sb, "<div class='quor-wrap home-more' data-more='");
  sb_html(sb, quor_link("/shelves?from=" + from));
  sb_puts(sb, "'><a class='quor-btn ghost' href='");
  sb_html(sb, quor_link("/?from=" + from));
  sb_puts(sb, "'>More</a></div>");
}

}  // namespace

void quor_home_shelves(sbuf& sb, const Value& model, int from) {
  if (from < 0 || from >= quor_home_shelf_count(model)) return;
  draw_shelves(sb, model, from, from + QUOR_HOME_SHELF_STEP);
  more_block(sb, model, from + QUOR_HOME_SHELF_STEP);
}

void quor_home_content(sbuf& sb, const Value& model, int from) {
  if (!model.IsObject()) {
    quor_empty(sb, "Nothing to show yet", "The DRAVE+ API answered with something that is not a home page.",
               quor_link("/"), "Try again");
    return;
  }
  const Value* heroes = jget_items(model, "heroes");
  const Value* cont = jget_items(model, "continue");
  const Value* shelves = jget_items(model, "shelves");
  const Value* featured = jget_items(model, "featured");
  if (!heroes && !cont && !shelves && !featured && !jget_items(model, "watchlist")) {
    quor_empty(sb, "Nothing to show yet", "The catalogue has no titles for this profile right now.", "", "");
    return;
  }
  if (from > 0) {
    if (from >= quor_home_shelf_count(model))
      quor_empty(sb, "That is everything", "The home page has no more shelves.", quor_link("/"), "Back to Home");
    quor_home_shelves(sb, model, from);
    return;
  }
  quor_hero(sb, heroes, kTitlePattern);
  const Value* genres = jget_items(model, "genres");
  sb_puts(sb, "<div class='quor-wrap home-extras'>");
  dots_legend(sb);
  sb_puts(sb, "</div>");
  if (genres) {
    sb_puts(sb, "<div class='quor-wrap'>");
    genre_row(sb, *genres);
    sb_puts(sb, "</div>");
  }
  if (cont) continue_shelf(sb, *cont);
  if (const Value* listed = jget_items(model, "watchlist")) my_list_shelf(sb, *listed);
  draw_shelves(sb, model, 0, QUOR_HOME_FIRST_SHELVES);
  more_block(sb, model, QUOR_HOME_FIRST_SHELVES);
}

void quor_home_page(sbuf& sb, const Value& model, int from) {
  quor_page_begin(sb, "DRAVE+", "home");
  sb_puts(sb, "<h1 class='vh'>DRAVE+ Home</h1>");
  quor_home_content(sb, model, from);
  quor_page_end(sb);
}

}  // namespace quor::web
