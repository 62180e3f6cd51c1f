/*
 * Draws the poster, landscape and person tiles and works out what a continue-watching card adds to
 * them. quor_card turns the pattern into a link and picks the shape. Each tile is then written in
 * a fixed order: head opens the link and the art span, the picture and its overlays follow, and
 * tail closes the art span, adds the text and closes the link. A record that cannot be named is
 * rejected before head, so no half-open tag is left behind.
 */
#include "web/ui/cards.h"

#include <cmath>

#include "common/text_codec.h"
#include "web/core/card_style.h"
#include "web/core/links.h"
#include "web/ui/card.h"
#include "web/ui/html.h"
#include "web/ui/jread.h"
#include "web/ui/ui.h"
#include "web/ui/watched_marks.h"

namespace quor::web {

using quor::json::Value;

namespace {

// Indexed by the shape constants, so the order has to match them: 0 poster, 1 landscape, 2 person.
constexpr const char* kShapeClass[] = {"poster", "landscape", "person"};

// Leaves <a> and the pc-art span open for the overlays, so each call needs a matching tail.
// Without a target the card leads to the home page, and without a title the tooltip shows the id.
void head(sbuf& sb, int shape, std::string_view href, std::string_view title, std::string_view id) {
  sb_puts(sb, "<a class='quor-card ");
  sb_puts(sb, kShapeClass[shape]);
  sb_puts(sb, "' href='");
  sb_html(sb, href.empty() ? quor_link("/") : std::string(href));
  sb_puts(sb, "' title='");
  sb_html(sb, title.empty() ? id : title);
  sb_puts(sb, "'><span class='pc-art'>");
}

// Without a picture: the title (or name) on the placeholder, never the catalogue id.
void art(sbuf& sb, std::string_view image, std::string_view size, std::string_view label) {
  if (!html_picture(sb, {.url = image, .size = size, .loading = "lazy", .async = true}))
    html_elem(sb, "span", "pc-ph", label);
}

// The availability dots with their meaning as text: a tooltip and a visually hidden label
// (the home page also carries a legend).
void dots(sbuf& sb, const card_view& v) {
  if (!v.on_service && !v.high_speed) return;
  // Either set means the title plays; the high-speed one, that it streams fastest.
  const char* meaning = v.high_speed ? "Ready to play, streams fastest" : "Ready to play";
  sb_printf(sb, "<span class='pc-dots' title='%s'>", meaning);
  if (v.on_service) sb_puts(sb, "<i class='pc-dot y' aria-hidden='true'></i>");
  if (v.high_speed) sb_puts(sb, "<i class='pc-dot' aria-hidden='true'></i>");
  sb_printf(sb, "<span class='vh'>%s</span></span>", meaning);
}

void badge(sbuf& sb, const card_extras* extras) {
  if (!extras || extras->badge.empty()) return;
  sb_puts(sb, "<span class='pc-badge'>");
  sb_html(sb, extras->badge);
  sb_puts(sb, "</span>");
}

// `view` is null for persons, which never get an info bar.
void tail(sbuf& sb, std::string_view title, std::string_view id, const card_view* view, const card_extras* extras) {
  sb_puts(sb, "</span><span class='pc-body'><span class='pc-title'>");
  sb_html(sb, title.empty() ? id : title);
  sb_puts(sb, "</span>");
  if (extras && !extras->sub.empty()) {
    sb_puts(sb, "<span class='pc-sub'>");
    sb_html(sb, extras->sub);
    sb_puts(sb, "</span>");
  } else if (view && (view->year > 0 || view->duration > 0 || !view->genres.empty())) {
    sb_puts(sb, "<span class='pc-sub'>");  // the bar is not empty under this condition
    card_info_bar(sb, *view);
    sb_puts(sb, "</span>");
  }
  sb_puts(sb, "</span></a>");
}

// Unlike the two-key read of the card module, an empty string under the first key lets the second
// one count: a person with "name":"" is named by "title". The result is a view, so use it while
// the record lives.
std::string_view text_or(const Value& obj, std::string_view first, std::string_view second) {
  if (auto v = jget_str(obj, first)) return *v;
  return jget_str(obj, second).value_or("");
}

}  // namespace

std::string card_continue_sub(const Value& card) {
  if (!card.IsObject()) return {};
  const int position = jread_int(quor::json::get_present(card, "position"));
  const int length = jread_int(quor::json::get_present(card, "duration"));
  // The position tells a continue card from an ordinary one, whose duration is in minutes. A
  // length not beyond the position leaves nothing to count.
  if (!quor::json::get_present(card, "position") || length <= position) return {};
  // Adding 59 rounds up to whole minutes: with 61 seconds left, 120 / 60 gives 2.
  return std::to_string((length - position + 59) / 60) + " min left";
}

// Expects a progress of 0 or more; the landscape card draws no bar for a negative one.
int card_progress_percent(double progress) {
  // Leaving early also keeps huge values away from the cast to int.
  if (progress > 1) return 100;
  const int pct = static_cast<int>(std::floor(progress * 100 + 0.5));
  // The lower limit keeps a sliver visible on a title just begun: 0.004 rounds to 0 and is drawn
  // as 2%.
  return pct < 2 ? 2 : pct;
}

// The classic style takes no extras, so badge and sub-line appear only on the card of style 0.
void quor_card_poster_as(sbuf& sb, const Value& card, std::string_view href, const card_extras* extras, int style) {
  if (style == 1) {
    card_options o;
    // card_render draws a plain <div> for an empty href, so the home link is filled in here to
    // keep both styles clickable.
    o.href = href.empty() ? quor_link("/") : std::string(href);
    o.show_ratings = true;
    card_render(sb, card, &o);
    return;
  }
  card_view v;
  if (!card_info_load(v, card)) return;
  head(sb, QUOR_SHELF_POSTER, href, v.title, v.id);
  art(sb, v.poster, "w342", v.title);
  dots(sb, v);
  quor_watched_tick(sb, v.id);
  badge(sb, extras);
  tail(sb, v.title, v.id, &v, extras);
}

void quor_card_poster(sbuf& sb, const Value& card, std::string_view href, const card_extras* extras) {
  quor_card_poster_as(sb, card, href, extras, quor_card_style());
}

void quor_card_landscape(sbuf& sb, const Value& card, std::string_view href, const card_extras* extras) {
  card_view v;
  if (!card_info_load(v, card)) return;
  head(sb, QUOR_SHELF_LANDSCAPE, href, v.title, v.id);
  // The wide picture is preferred, and the poster takes its place when there is none.
  art(sb, v.picture.empty() ? v.poster : v.picture, "w780", v.title);
  dots(sb, v);
  badge(sb, extras);
  if (extras && extras->progress >= 0)
    sb_printf(sb, "<span class='pc-progress'><i style='width:%d%%'></i></span>",
              card_progress_percent(extras->progress));
  tail(sb, v.title, v.id, &v, extras);
}

void quor_card_person(sbuf& sb, const Value& person, std::string_view href, const card_extras* extras) {
  if (!person.IsObject()) return;
  const std::string_view name = text_or(person, "name", "title");
  const std::string_view id = text_or(person, "imdb", "id");
  // Checked before head, so a person without name and id adds nothing to the page.
  if (name.empty() && id.empty()) return;
  head(sb, QUOR_SHELF_PERSON, href, name, id);
  art(sb, text_or(person, "profile", "posterUrl"), "w342", name);
  // The null view keeps the info bar off, so a sub-line comes only from the extras.
  tail(sb, name, id, nullptr, extras);
}

void quor_card(sbuf& sb, const Value& card, int type, std::string_view pattern, const card_extras* extras) {
  std::string href;
  if (!pattern.empty()) {
    const std::string_view id = card.IsObject() ? text_or(card, "imDbId", "imdb") : std::string_view();
    href = quor_pattern_href(pattern, id);
  }
  // Types other than 1 and 2 are drawn as posters.
  if (type == 1)
    quor_card_landscape(sb, card, href, extras);
  else if (type == 2)
    quor_card_person(sb, card, href, extras);
  else
    quor_card_poster(sb, card, href, extras);
}

void quor_shelf_card(sbuf& sb, const Value& card, std::string_view pattern) {
  // A record that is not an object passes this test and is turned away later, when the card fails
  // to load.
  if (card.IsObject() && quor_watched_hidden(text_or(card, "imDbId", "imdb"))) return;
  quor_card(sb, card, QUOR_SHELF_POSTER, pattern, nullptr);
}

card_extras card_continue_extras(const Value& card) {
  card_extras extras;
  // Without a numeric "fraction" the progress stays at -1, which means no bar.
  if (const Value* f = quor::json::get_present(card, "fraction"); f && f->IsNumber()) extras.progress = f->GetDouble();
  const int season = jread_int(quor::json::get_present(card, "season"));
  const int episode = jread_int(quor::json::get_present(card, "episode"));
  // The same condition decides on the episode in card_resume_href. Keep the two in step, so that
  // the badge names the episode the link opens.
  if (season >= 0 && episode > 0) extras.badge = "S" + std::to_string(season) + " E" + std::to_string(episode);
  extras.sub = card_continue_sub(card);
  return extras;
}

std::string card_resume_href(const Value& card) {
  const std::string_view id = jget_str(card, "imDbId").value_or(jget_str(card, "imdb").value_or(""));
  if (id.empty()) return {};
  std::string path = "/watch?id=" + percent_encode(id);
  const int season = jread_int(quor::json::get_present(card, "season"));
  const int episode = jread_int(quor::json::get_present(card, "episode"));
  // A movie's keys hold season 0 and episode 0; an episode counts from 1, and season 0
  // (the specials) is a season like any other.
  if (season >= 0 && episode > 0) path += "&s=" + std::to_string(season) + "&e=" + std::to_string(episode);
  const int position = jread_int(quor::json::get_present(card, "position"));
  // A position of 0 adds no &t, as playback then has no point to resume from.
  if (position > 0) path += "&t=" + std::to_string(position);
  return quor_link(path);
}

}  // namespace quor::web
