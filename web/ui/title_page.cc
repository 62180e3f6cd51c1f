/*
 * Draws a title model as HTML: small readers turn missing or mistyped members into empty strings,
 * -1 or null, and section writers append to one shared buffer, several of them writing nothing
 * when they have no data. quor_title_content checks the model, builds the TitleLinks that the
 * page's own links use and draws the hero; a series then gets tabs and the sections of the chosen
 * one, a movie its sections one after another. What is known of files and viewing progress arrives
 * as a TitlePlay and feeds the buttons and episode rows. quor_title_page adds the shell around
 * this content.
 */
#include "web/ui/title_page.h"

#include <algorithm>
#include <vector>

#include "common/none_text.h"
#include "common/text_codec.h"
#include "web/core/links.h"
#include "web/core/out.h"
#include "web/ui/cards.h"
#include "web/ui/forms.h"
#include "web/ui/html.h"
#include "web/ui/jread.h"
#include "web/ui/page.h"
#include "web/ui/title_play.h"
#include "web/ui/ui.h"
#include "web/ui/watchlist_button.h"

namespace quor::web {

namespace {

// The first entry is the default tab. The order must match the labels in series_tabs, which uses a
// position in this array as the index of the current tab.
constexpr std::string_view kTabs[] = {"overview", "episodes", "cast"};

struct TitleLinks {
  std::string id;  // the title id, as the model names it
  // Below zero means no season was named, and tab() then leaves "season" out. Zero is a real
  // season, the specials.
  int season = -1;

  // "/title?id=…[&season=N]&tab=…#place" under the site prefix: the page opens where the
  // visitor was (the tabs, or the episode list after a season change).
  std::string tab(std::string_view name, int season_number, std::string_view place = "titleTabs") const {
    std::string path = "/title?id=" + percent_encode(id);
    if (season_number >= 0) path += "&season=" + std::to_string(season_number);
    return quor_link(path + "&tab=" + std::string(name)) + "#" + std::string(place);
  }
  // Both numbers are needed for an episode link; otherwise the link names the title alone. For id
  // tt1, watch(1, 2) gives "/watch?id=tt1&s=1&e=2" under the site prefix.
  std::string watch(int s = -1, int e = -1) const {
    std::string path = "/watch?id=" + percent_encode(id);
    if (s >= 0 && e >= 0) path += "&s=" + std::to_string(s) + "&e=" + std::to_string(e);
    return quor_link(path);
  }
};

// Stands in when the caller passes no TitlePlay, so the section writers can take a reference and
// need no null checks.
const TitlePlay kNothingKnown;

// The view points into the model, so it is valid only while the model lives and stays unchanged.
std::string_view text(const json::Value& obj, std::string_view key) { return jget_str(obj, key).value_or(""); }

// Gives -1 for a null object, a missing member or a non-number, which keeps an unknown rating
// apart from a rating of 0.
double number(const json::Value* obj, std::string_view key) {
  const json::Value* v = obj ? json::get_present(*obj, key) : nullptr;
  return v && v->IsNumber() ? v->GetDouble() : -1;
}

// A member of another type counts as missing, so callers need a single null test before they read
// from it.
const json::Value* object(const json::Value& obj, std::string_view key) {
  const json::Value* v = json::get_present(obj, key);
  return v && v->IsObject() ? v : nullptr;
}

void open_section(sbuf& sb, std::string_view heading) { html_section_open(sb, "quor-wrap detail-section", heading); }
void close_section(sbuf& sb) {
  html_section_close(sb);
  sb_puts(sb, "\n");
}

// year (or year range) · runtime · certificate
void meta_line(sbuf& sb, const json::Value& m, bool series) {
  // The parts are gathered before anything is written, so that separators fall only between them
  // and a model with none of these facts leaves no empty box.
  std::vector<std::string> parts;
  const std::string_view range = text(m, "yearRange");
  // The range is for series only; a series without one falls back to its single year, as a movie
  // does.
  if (series && !range.empty())
    parts.emplace_back(range);
  else if (const int year = jread_int(json::get_present(m, "year")); year > 0)
    parts.push_back(std::to_string(year));
  if (const int runtime = jread_int(json::get_present(m, "runtime")); runtime > 0)
    parts.push_back(std::to_string(runtime) + " min");
  if (const json::Value* spec = object(m, "spec"))
    if (const auto rated = jget_str(*spec, "rated")) parts.emplace_back(*rated);
  if (series) {
    const int seasons = jread_int(json::get_present(m, "seasonCount"));
    if (seasons > 0) parts.push_back(std::to_string(seasons) + (seasons == 1 ? " season" : " seasons"));
  }
  if (parts.empty()) return;
  sb_puts(sb, "<div class='detail-meta'>");
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) sb_puts(sb, "<span class='dot'></span>");
    sb_puts(sb, "<span>");
    sb_html(sb, parts[i]);
    sb_puts(sb, "</span>");
  }
  sb_puts(sb, "</div>");
}

void genre_chips(sbuf& sb, const json::Value& m) {
  const json::Value* genres = jget_items(m, "genreList");
  if (!genres) return;
  // The labels carry no address, and -1 says that none of them is the current one.
  std::vector<quor_label> labels;
  for (const json::Value& g : genres->GetArray())
    if (g.IsString() && !quor_text_is_none(json::as_view(g))) labels.push_back({std::string(json::as_view(g)), ""});
  quor_chips(sb, &labels, -1);
}

// The runtime in seconds the model gives (minutes), 0 when unknown.
std::int64_t runtime_seconds(const json::Value& m) {
  // Widened before the multiplication, so the product is computed in 64 bits. A runtime of 148
  // minutes gives 8880 seconds.
  return static_cast<std::int64_t>(jread_int(json::get_present(m, "runtime"))) * 60;
}

void actions(sbuf& sb, const json::Value& m, const TitleLinks& links, const TitlePlay& play, bool series) {
  sb_puts(sb, "<div class='detail-actions'>");
  title_play_buttons(sb, links.id, title_play_action(m, play), play.available);
  const std::string_view trailer = text(m, "trailerUrl");
  // A relative path or any other scheme gets no Trailer button.
  if (trailer.starts_with("https://")) {
    // The trailer plays on its own site, in a tab of its own: no outside player here.
    sb_puts(sb, "<a class='quor-btn ghost' target='_blank' rel='noopener noreferrer' href='");
    sb_html(sb, trailer);
    sb_puts(sb, "'>");
    quor_icon(sb, "info");
    sb_puts(sb, "Trailer</a>");
  }
  if (!links.id.empty()) quor_watchlist_button(sb, links.id, quor_back_here());
  // A movie is marked as watched under season 0, episode 0. A series gets no mark here, as its
  // marks sit on the episode rows.
  if (!series && !links.id.empty() && play.available) {
    const TitlePlace* place = play.place(0, 0);
    // A known, positive file duration wins over the model's runtime, which is given in whole
    // minutes.
    title_mark_button(sb, links.id, 0, 0, play.watched(0, 0),
                      place && place->duration > 0 ? place->duration : runtime_seconds(m), quor_back_here(), false);
  }
  sb_puts(sb, "</div>");
}

// The begin and end calls enclose everything between them, so a new hero part belongs before
// quor_detail_hero_end.
void hero(sbuf& sb, const json::Value& m, const TitleLinks& links, bool series, const TitlePlay& play) {
  quor_detail_hero_begin(sb, text(m, "title"), text(m, "backdrop"), text(m, "poster"), text(m, "tagline"),
                         text(m, "logo"));
  meta_line(sb, m, series);
  const json::Value* ratings = object(m, "ratings");
  // `ratings` may be null here: number() accepts that and answers -1 for all three.
  quor_ratings_row(sb, number(ratings, "imdb"), number(ratings, "rt"), number(ratings, "metacritic"));
  genre_chips(sb, m);
  actions(sb, m, links, play, series);
  quor_detail_hero_end(sb);
}

// The facts of the model's "info" rows followed by the OMDb facts they do not repeat.
void facts(sbuf& sb, const json::Value& m) {
  // The model is read-only, so the rows are copied into a document of their own, whose allocator
  // owns the copies and the added rows. It must live until quor_info_grid has drawn them.
  json::Doc rows;
  json::Value& list = rows.set_array();
  if (const json::Value* info = jget_items(m, "info"))
    for (const json::Value& row : info->GetArray()) list.PushBack(rows.copy(row), rows.alloc());
  static constexpr std::pair<std::string_view, std::string_view> kSpec[] = {
      {"rated", "Rated"},     {"released", "Released"},    {"country", "Country"},
      {"actors", "Starring"}, {"boxOffice", "Box office"}, {"awards", "Awards"}};
  const json::Value* spec = object(m, "spec");
  for (const auto& [key, label] : kSpec) {
    const auto value = spec ? jget_str(*spec, key) : std::nullopt;
    // Rows are matched by their exact label: an "info" row with the key "Rated" keeps the "rated"
    // value of "spec" out, while a key spelt "rated" would not.
    const bool shown =
        std::any_of(list.Begin(), list.End(), [&](const json::Value& r) { return text(r, "key") == label; });
    if (!value || shown) continue;
    json::Value row(rapidjson::kObjectType);
    json::add(row, "key", label, rows.alloc());
    json::add(row, "value", *value, rows.alloc());
    // PushBack moves the row into the list and leaves `row` null, so a new one is made on each
    // pass.
    list.PushBack(row, rows.alloc());
  }
  quor_info_grid(sb, &list);
}

// Drawn only when one provider has a name: a heading over nothing tells a viewer nothing.
void providers(sbuf& sb, const json::Value& m) {
  const json::Value* list = jget_items(m, "providers");
  if (!list) return;
  // Chips go to a side buffer first, because whether the section is needed is known only after the
  // whole list has been read.
  sbuf chips;
  for (const json::Value& p : list->GetArray()) {
    const std::string_view name = text(p, "name");
    if (name.empty()) continue;
    sb_puts(chips, "<span class='chip provider'>");
    html_picture(chips, {.url = text(p, "logo"), .size = "w92", .loading = "lazy", .async = true});
    sb_html(chips, name);
    sb_puts(chips, "</span>");
  }
  if (chips.view().empty()) return;
  open_section(sb, "Where to watch");
  sb_puts(sb, "<div class='chips providers'>");
  sb_puts(sb, chips.view());
  sb_puts(sb, "</div>");
  close_section(sb);
}

void overview(sbuf& sb, const json::Value& m) {
  open_section(sb, "Overview");
  if (const std::string_view plot = text(m, "plot"); !plot.empty()) {
    sb_puts(sb, "<p class='plot'>");
    sb_html(sb, plot);
    sb_puts(sb, "</p>");
  }
  facts(sb, m);
  close_section(sb);
  // Drawn after close_section because providers opens a section of its own; called earlier, it
  // would nest inside this one.
  providers(sb, m);
}

// Cast entries carry "id" and "photo"; person cards read "imdb" and "profile". An id may
// be a plain name, so it travels percent-encoded.
void cast_shelf(sbuf& sb, const json::Value& m) {
  const json::Value* cast = jget_items(m, "cast");
  if (!cast) return;
  // A person is shown by name: an entry without one is left out, and so is the shelf when
  // no entry has one.
  const auto named = [](const json::Value& member) { return !text(member, "name").empty(); };
  // Checked before the shelf is opened, since its heading cannot be taken back once written.
  if (std::none_of(cast->Begin(), cast->End(), named)) return;
  quor_shelf_begin(sb, "Cast & crew", "", QUOR_SHELF_PERSON, "");
  for (const json::Value& member : cast->GetArray()) {
    if (!named(member)) continue;
    const std::string_view name = text(member, "name");
    const std::string_view id = text(member, "id");
    // A small object in the shape the card reads is built for each member, and it lives until the
    // card has been drawn.
    json::Doc person;
    json::Value& p = person.set_object();
    json::add(p, "name", name, person.alloc());
    json::add(p, "imdb", id, person.alloc());
    json::add(p, "profile", text(member, "photo"), person.alloc());
    card_extras extras;
    extras.sub = std::string(text(member, "character"));
    // An entry without an id is looked up by name: "Ann Lee" gives "/person?id=Ann%20Lee".
    const std::string_view who = id.empty() ? name : id;
    quor_card_person(sb, p, who.empty() ? "" : quor_link("/person?id=" + percent_encode(who)), &extras);
  }
  quor_shelf_end(sb);
}

void gallery(sbuf& sb, const json::Value& m) {
  const json::Value* pictures = jget_items(m, "gallery");
  // One picture with an address is enough to open the section; with none, not even the heading is
  // written.
  if (!pictures ||
      std::none_of(pictures->Begin(), pictures->End(), [](const json::Value& p) { return !text(p, "url").empty(); }))
    return;
  open_section(sb, "Gallery");
  sb_puts(sb, "<div class='gallery'>");
  for (const json::Value& p : pictures->GetArray()) {
    html_picture(sb, {.url = text(p, "url"), .size = "w780", .loading = "lazy", .async = true});
  }
  sb_puts(sb, "</div>");
  close_section(sb);
}

// A null list draws nothing, so callers can hand over a lookup result unchecked.
void card_shelf(sbuf& sb, std::string_view title, const json::Value* cards) {
  if (!cards) return;
  quor_shelf_begin(sb, title, "", QUOR_SHELF_POSTER, "");
  for (const json::Value& card : cards->GetArray()) quor_shelf_card(sb, card, kTitlePattern);
  quor_shelf_end(sb);
}

void related(sbuf& sb, const json::Value& m) {
  // "Similar to – <title>" names the title; without a title to name it is just similar titles.
  const std::string_view similar = text(m, "title").empty() ? "" : text(m, "similarTitle");
  // The plain heading also serves when the model has a title but no "similarTitle".
  card_shelf(sb, similar.empty() ? "Similar titles" : similar, jget_items(m, "similar"));
  if (const json::Value* collection = object(m, "collection"))
    card_shelf(sb, jget_str(*collection, "name").value_or("Collection"), jget_items(*collection, "items"));
}

// The page script asks the prewarm route for a playable title once the page has loaded:
// for a series, the episode the main button opens.
void prewarm_hint(sbuf& sb, std::string_view id, const PlayAction& action) {
  sb_puts(sb, "<div hidden data-prewarm='");
  sb_html(sb, quor_link("/prewarm"));
  sb_puts(sb, "' data-id='");
  sb_html(sb, id);
  // The format leaves its last quote open on purpose: the closing text below ends whichever
  // attribute came last. For season 1, episode 2 the result is data-s='1' data-e='2'; without an
  // episode the same quote ends data-id.
  if (action.season >= 0 && action.episode >= 0)
    sb_printf(sb, "' data-s='%d' data-e='%d", action.season, action.episode);
  sb_puts(sb, "'></div>");
}

std::string season_name(const json::Value& season) {
  const int number = jread_int(json::get_present(season, "season"));
  return number == 0 ? "Specials" : std::string(text(season, "label"));
}

// The visitor's state of one episode: its progress, tick, runtime and mark.
EpisodeState episode_state(const json::Value& m, const TitleLinks& links, const TitlePlay& play, int season,
                           int episode) {
  EpisodeState state;
  const TitlePlace* place = play.place(season, episode);
  const std::int64_t duration = place && place->duration > 0 ? place->duration : runtime_seconds(m);
  // Rounds to the nearest minute: 2730 seconds give 2760 / 60 = 46, while 2729 give 45.
  state.minutes = static_cast<int>((duration + 30) / 60);
  state.watched = play.watched(season, episode);
  // A watched episode keeps the default fraction, so its tick is not joined by a leftover progress
  // value.
  if (place && !state.watched) state.fraction = place->fraction;
  sbuf mark;
  // The return address points at the episode's own row: season 1, episode 2 ends in
  // "&season=1&tab=episodes#ep-1-2". The visitor comes back to the same place in a long list.
  title_mark_button(mark, links.id, season, episode, state.watched, duration,
                    links.tab("episodes", season, "ep-" + std::to_string(season) + "-" + std::to_string(episode)),
                    true);
  state.actions = mark.str();
  return state;
}

void episodes(sbuf& sb, const json::Value& m, const TitleLinks& links, const TitlePlay& play) {
  sb_puts(sb, "<section class='quor-wrap detail-section' id='episodes'>");
  const json::Value* seasons = jget_items(m, "seasons");
  if (!seasons) {
    sb_puts(sb, "<p class='plot'>No episodes are listed for this series yet.</p>");
    close_section(sb);
    return;
  }
  std::vector<quor_label> chips;
  int current = -1;
  const json::Value* chosen = nullptr;
  for (const json::Value& s : seasons->GetArray()) {
    const int number = jread_int(json::get_present(s, "season"));
    // The first match wins if a season number occurs twice. The index is taken before the push
    // below, when the size of `chips` is still this season's position.
    if (number == links.season && !chosen) {
      chosen = &s;
      current = static_cast<int>(chips.size());
    }
    chips.push_back({season_name(s), links.tab("episodes", number, "episodes")});
  }
  sb_puts(sb, "<nav aria-label='Seasons'>");
  quor_chips(sb, &chips, current);
  sb_puts(sb, "</nav>");
  // A missing or unlisted season number falls back to the first season. This needs a list with at
  // least one entry.
  if (!chosen) chosen = &(*seasons)[0];
  if (const std::string_view about = text(*chosen, "description"); !about.empty()) {
    sb_puts(sb, "<p class='plot season-about'>");
    sb_html(sb, about);
    sb_puts(sb, "</p>");
  }
  // Read from the chosen season, not from links.season, because after the fallback the two can
  // differ and the rows must link to the season shown.
  const int number = jread_int(json::get_present(*chosen, "season"));
  sb_puts(sb, "<div class='ep-list'>");
  if (const json::Value* list = jget_items(*chosen, "episodes")) {
    for (const json::Value& e : list->GetArray()) {
      const bool playable = jread_flag(json::get_present(e, "canPlay"));
      const int index = jread_int(json::get_present(e, "index"));
      // An episode that cannot be played gets an empty address but is still listed with its state.
      quor_episode_row(sb, e, playable ? links.watch(number, index) : "", episode_state(m, links, play, number, index));
    }
  } else {
    sb_puts(sb, "<p class='plot'>No episodes are listed for this season yet.</p>");
  }
  sb_puts(sb, "</div>");
  close_section(sb);
}

void series_tabs(sbuf& sb, const json::Value& m, const TitleLinks& links, std::string_view tab, const TitlePlay& play) {
  // Each tab link carries the current season, so a change of tab does not lose the visitor's
  // choice.
  const std::vector<quor_label> tabs = {{"Overview", links.tab("overview", links.season)},
                                        {"Episodes", links.tab("episodes", links.season)},
                                        {"Cast", links.tab("cast", links.season)}};
  // `tab` must be one of kTabs, which title_tab ensures in the caller; any other value would give
  // an index past the last tab.
  const int current = static_cast<int>(std::find(std::begin(kTabs), std::end(kTabs), tab) - std::begin(kTabs));
  sb_puts(sb, "<div class='quor-wrap' id='titleTabs'>");
  quor_tabs_begin(sb, &tabs, current);
  quor_tabs_end(sb);
  sb_puts(sb, "</div>");
  if (tab == "episodes") {
    episodes(sb, m, links, play);
  } else if (tab == "cast") {
    cast_shelf(sb, m);
  } else {
    overview(sb, m);
    gallery(sb, m);
    related(sb, m);
  }
}

}  // namespace

// Returns the entry from kTabs, not the argument, so the result stays valid after the request text
// is gone. The match is exact, so "Cast" gives "overview".
std::string_view title_tab(std::string_view requested) {
  for (const std::string_view t : kTabs)
    if (t == requested) return t;
  return kTabs[0];
}

void quor_title_content(sbuf& sb, const json::Value& m, std::string_view tab, const TitlePlay* play_in) {
  const TitlePlay& play = play_in ? *play_in : kNothingKnown;
  // An object without an "imdb" string, such as an API error body, is treated like a non-object:
  // the message replaces the whole content.
  if (!m.IsObject() || !jget_str(m, "imdb")) {
    quor_empty(sb, "Nothing to show", "The DRAVE+ API answered with something that is not a title.", quor_link("/"),
               "Back to Home");
    return;
  }
  // Either sign is enough: a model flagged as a series but without seasons still gets tabs, and
  // its Episodes tab says that none are listed.
  const bool series = jread_flag(json::get_present(m, "isTVShow")) || json::get_present(m, "seasons");
  const TitleLinks links{std::string(text(m, "imdb")), jread_int(json::get_present(m, "season"))};
  hero(sb, m, links, series, play);
  if (jread_flag(json::get_present(m, "playable"))) prewarm_hint(sb, links.id, title_play_action(m, play));
  if (series) {
    series_tabs(sb, m, links, title_tab(tab), play);
    return;
  }
  overview(sb, m);
  cast_shelf(sb, m);
  gallery(sb, m);
  related(sb, m);
}

void quor_title_page(sbuf& sb, const json::Value& m, std::string_view tab, const TitlePlay* play) {
  const bool series = m.IsObject() && json::get_present(m, "seasons");
  // `m` may be any JSON value, so the title is read only from an object. For other values the
  // shell is still drawn, around the message from quor_title_content.
  quor_page_begin_main_first(sb, m.IsObject() ? text(m, "title") : "", series ? "series" : "movies");
  quor_title_content(sb, m, tab, play);
  quor_page_end(sb);
}

std::string quor_title_not_found_answer(std::string_view message) {
  sbuf sb;
  sb_puts(sb, out_status_text(404));
  // The blank line ends the headers, so a further header must go before it and page output after
  // it. "no-store" keeps a 404 from being reused once the title exists.
  sb_puts(sb, "Cache-Control: no-store\r\nContent-Type: text/html; charset=utf-8\r\n\r\n");
  quor_page_begin(sb, "Title not found", "");
  sb_puts(sb,
          "<div class='quor-wrap'><div class='quor-empty'><div class='empty-code' data-code='404' "
          "aria-hidden='true'></div><h1>Title not found</h1><p>");
  // The message is escaped here, so callers pass plain text; markup in it would show as
  // characters.
  sb_html(sb, message);
  sb_puts(sb, "</p><div class='detail-actions center'>");
  quor_button(sb, quor_link("/search"), "Search the catalogue", "", "");
  quor_button(sb, quor_link("/"), "Back to Home", "", "ghost");
  sb_puts(sb, "</div></div></div>");
  quor_page_end(sb);
  return sb.str();
}

}  // namespace quor::web
