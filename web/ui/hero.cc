// The featured carousel and the shelf frame.
#include <algorithm>

#include "web/core/links.h"
#include "web/ui/forms.h"
#include "web/ui/html.h"
#include "web/ui/jread.h"
#include "web/ui/ui.h"
#include "web/ui/watchlist_button.h"

namespace quor::web {

using quor::json::Value;
using quor::web::quor_back_here;
using quor::web::quor_watchlist_button;

namespace {

// Limits both the slides and the dots, which quor_hero counts from the same number.
constexpr std::size_t kMaxSlides = 8;

// The backdrop at the width the viewport asks for: the sizes the picture host offers,
// when the address is one of its resizable ones.
constexpr PictureWidth kBackdropWidths[] = {{"w780", "780w"}, {"w1280", "1280w"}, {"original", "1920w"}};

// Loads eagerly, unlike the logos, which leave the loading choice at its default.
void hero_backdrop(sbuf& sb, std::string_view picture) {
  sb_puts(sb, "<div class='hero-bg'>");
  html_picture(sb, {.url = picture,
                    .size = "w1280",
                    .loading = "eager",
                    .async = true,
                    .widths = kBackdropWidths,
                    .sizes = "100vw"});
  sb_puts(sb, "</div>");
}

// The callers first ask quor_img for the same "w500" size to learn whether the address is usable.
// Keep the sizes in step, or the check no longer speaks for the picture drawn.
void hero_image(sbuf& sb, const char* cls, std::string_view url, std::string_view alt) {
  html_picture(sb, {.url = url, .size = "w500", .alt = alt, .cls = cls});
}

// One slide. The title line names the film (its own logo, else its title as text); the
// spotlight it belongs to is the eyebrow line above it (the spotlight's logo, else its name).
void hero_slide(sbuf& sb, const Value& group, std::string_view pattern, std::size_t number) {
  const std::string_view group_title = jget_str(group, "title").value_or("");
  const std::string_view logo = jget_str(group, "logo").value_or("");
  static const Value kEmpty(rapidjson::kObjectType);
  const Value* items = jget_items(group, "items");
  // A slide shows only the first title of its group. Index 0 relies on jget_items giving null for
  // an empty list; without a list the empty object lets each read below take its default.
  const Value& item = items ? (*items)[0] : kEmpty;
  const std::string_view id = jget_str(item, "imDbId").value_or("");
  const std::string_view item_title = jget_str(item, "title").value_or("");
  const std::string_view item_logo = jget_str(item, "logo").value_or("");
  const std::string_view plot = jget_str(item, "plot").value_or("");
  const std::string_view picture = jget_str(item, "pictureUrl").value_or("");
  const int year = jread_int(quor::json::get_present(item, "year"));
  const int duration = jread_int(quor::json::get_present(item, "duration"));
  const bool series = jread_flag(quor::json::get_present(item, "isTVShow"));

  sb_printf(sb, "<section class='hero-slide' id='heroSlide%zu'>", number);
  // An address quor_img cannot use leaves out the whole backdrop block, not just the picture in
  // it.
  if (!quor_img(picture, "w1280").empty()) hero_backdrop(sb, picture);
  sb_puts(sb, "<div class='hero-body'>");
  // The eyebrow needs a title on the item itself. Without one the group's title moves into the
  // heading below, and an eyebrow would say the same thing twice.
  if (!item_title.empty() && (!group_title.empty() || !quor_img(logo, "w500").empty())) {
    sb_puts(sb, "<p class='hero-eyebrow'>");
    if (!quor_img(logo, "w500").empty())
      hero_image(sb, "hero-spot", logo, group_title);
    else
      sb_html(sb, group_title);
    sb_puts(sb, "</p>");
  }
  const std::string_view name = item_title.empty() ? group_title : item_title;
  // The logo follows the same choice as the name. A titled item without a logo gets its title as
  // text, never the group's logo, which would name the spotlight instead of the film.
  const std::string_view title_logo = item_title.empty() ? logo : item_logo;
  if (!quor_img(title_logo, "w500").empty()) {
    sb_puts(sb, "<h2 class='hero-title hero-title-logo'>");
    // The name goes along as the alternative text, so the heading still has words when it is drawn
    // as a picture.
    hero_image(sb, "hero-logo", title_logo, name);
    sb_puts(sb, "</h2>");
  } else {
    sb_puts(sb, "<h2 class='hero-title'>");
    sb_html(sb, name);
    sb_puts(sb, "</h2>");
  }
  sb_puts(sb, "<div class='hero-meta'>");
  // 0 stands for an unknown year and is not shown.
  if (year != 0) sb_printf(sb, "<span>%d</span>", year);
  // A series never shows minutes, even when the model gives a duration.
  if (series)
    sb_puts(sb, "<span class='dot'></span><span>Series</span>");
  else if (duration > 0)
    sb_printf(sb, "<span class='dot'></span><span>%d min</span>", duration);
  sb_puts(sb, "</div>");
  if (!plot.empty()) {
    sb_puts(sb, "<p class='hero-plot'>");
    sb_html(sb, plot);
    sb_puts(sb, "</p>");
  }
  sb_puts(sb, "<div class='hero-actions'>");
  // An empty pattern means there is no title page to lead to, so the button goes to the home page.
  const std::string href = pattern.empty() ? quor_link("/") : quor_pattern_href(pattern, id);
  quor_button(sb, href, series ? "View Series" : "Play", "play", "");
  // The watchlist change is made by id, so an item without one gets no button. The current address
  // is passed along as the way back.
  if (!id.empty()) quor_watchlist_button(sb, id, quor_back_here());
  sb_puts(sb, "</div></div></section>");
}

}  // namespace

// A missing, empty or non-array list draws nothing at all, so callers can pass the model's member
// unchecked.
void quor_hero(sbuf& sb, const Value* heroes, std::string_view pattern) {
  if (!heroes || !heroes->IsArray() || heroes->Empty()) return;
  const std::size_t slides = std::min<std::size_t>(heroes->Size(), kMaxSlides);
  sb_puts(sb,
          "<section class='quor-hero' aria-label='Featured' aria-roledescription='carousel'><div class='hero-track'>");
  for (std::size_t i = 0; i < slides; ++i) {
    const Value& group = (*heroes)[static_cast<rapidjson::SizeType>(i)];
    static const Value kEmpty(rapidjson::kObjectType);
    // A group that is not an object still takes up a slide, drawn from an empty one, so that
    // slides and dots stay equal in number. Numbers start at 1 and form the ids heroSlide1,
    // heroSlide2 and so on, which the dots name in aria-controls.
    hero_slide(sb, group.IsObject() ? group : kEmpty, pattern, i + 1);
  }
  sb_puts(sb, "</div>");
  // A single slide needs no controls. Testing the full size is enough, since the limit of 8 cannot
  // bring a longer list down to one.
  if (heroes->Size() > 1) {
    // The dots are one stop in the tab order (arrow keys move between them); the pause
    // control appears when the script runs the auto-advance.
    sb_puts(sb, "<div class='hero-controls'><div class='hero-dots' data-rove>");
    // Must run over the same count as the slides: with 12 heroes there are 8 slides and 8 dots.
    // The first dot starts as the current one.
    for (std::size_t i = 0; i < slides; ++i)
      sb_printf(sb,
                "<button class='hero-dot%s' type='button' aria-label='Slide %zu' aria-controls='heroSlide%zu'%s>"
                "</button>",
                i == 0 ? " on" : "", i + 1, i + 1, i == 0 ? " aria-current='true'" : "");
    sb_puts(sb,
            "</div><button class='hero-pause' type='button' aria-pressed='false' aria-label='Pause the slideshow' "
            "hidden><svg class='ico ico-pause' viewBox='0 0 24 24' aria-hidden='true'><path d='M8 5v14M16 5v14'/></svg>"
            "<svg class='ico ico-play' viewBox='0 0 24 24' aria-hidden='true'><path d='M7 4l13 8-13 8z' "
            "fill='currentColor' stroke='none'/></svg></button></div>");
  }
  sb_puts(sb, "</section>\n");
}

// Leaves four elements open: the section, the wrap, the shelf-wrap and the row. The caller writes
// its cards next and must then call quor_shelf_end, even when it drew no card. An empty subtitle
// or more_href leaves out that part of the head. A kind outside 0 to 2 is drawn as a poster row
// instead of reading past kClass.
void quor_shelf_begin(sbuf& sb, std::string_view title, std::string_view subtitle, int kind,
                      std::string_view more_href) {
  static constexpr const char* kClass[] = {"poster", "landscape", "person"};
  sb_puts(sb, "<section class='quor-shelf'><div class='quor-wrap'><div class='shelf-head'><h2 class='shelf-title'>");
  sb_html(sb, title);
  sb_puts(sb, "</h2>");
  if (!subtitle.empty()) {
    sb_puts(sb, "<span class='shelf-sub'>");
    sb_html(sb, subtitle);
    sb_puts(sb, "</span>");
  }
  if (!more_href.empty()) {
    sb_puts(sb, "<a class='shelf-more' href='");
    sb_html(sb, more_href);
    sb_puts(sb, "'>See All &rsaquo;</a>");
  }
  sb_puts(sb,
          "</div></div><div class='quor-wrap'><div class='shelf-wrap'><button class='shelf-nav prev' type='button' "
          "aria-label='Scroll left' tabindex='-1' hidden><svg class='ico' viewBox='0 0 24 24' aria-hidden='true' "
          "stroke-width='2.2'><path d='M15 5l-7 7 7 7'/></svg></button>");
  // A shelf is one stop in the tab order: the script keeps one card focusable and moves
  // between the cards with the arrow keys.
  sb_printf(sb, "<div class='shelf-row %s' data-rove>", kClass[kind >= 0 && kind <= 2 ? kind : 0]);
}

// Closes what quor_shelf_begin opened, from the row outwards. The "next" button stands between the
// end of the row and the end of the shelf-wrap, so it is a sibling of the row and not one of its
// cards.
void quor_shelf_end(sbuf& sb) {
  sb_puts(sb,
          "</div><button class='shelf-nav next' type='button' aria-label='Scroll right' tabindex='-1' hidden><svg "
          "class='ico' "
          "viewBox='0 0 24 24' aria-hidden='true' stroke-width='2.2'><path d='M9 5l7 7-7 7'/></svg></button></div>"
          "</div></section>\n");
}

}  // namespace quor::web
