// The featured carousel and the shelf frame.
#include <algorithm>

#include "web/core/links.h"
#include "web/ui/forms.h"
#include "web/ui/jread.h"
#include "web/ui/ui.h"
#include "web/ui/watchlist_button.h"

namespace quor::web {

using quor::json::Value;
using quor::web::quor_back_here;
using quor::web::quor_watchlist_button;

namespace {

constexpr std::size_t kMaxSlides = 8;

void hero_slide(sbuf& sb, const Value& group, std::string_view pattern) {
  const std::string_view group_title = jget_str(group, "title").value_or("");
  const std::string_view logo = jget_str(group, "logo").value_or("");
  static const Value kEmpty(rapidjson::kObjectType);
  const Value* items = jget_items(group, "items");
  const Value& item = items ? (*items)[0] : kEmpty;
  const std::string_view id = jget_str(item, "imDbId").value_or("");
  const std::string_view item_title = jget_str(item, "title").value_or("");
  const std::string_view plot = jget_str(item, "plot").value_or("");
  const std::string_view picture = jget_str(item, "pictureUrl").value_or("");
  const int year = jread_int(quor::json::get_present(item, "year"));
  const int duration = jread_int(quor::json::get_present(item, "duration"));
  const bool series = jread_flag(quor::json::get_present(item, "isTVShow"));

  sb_puts(sb, "<section class='hero-slide'>");
  if (!picture.empty()) {
    sb_puts(sb, "<div class='hero-bg'><img src='");
    sb_html(sb, quor_img(picture, "w1280"));
    sb_puts(sb, "' alt='' loading='eager' decoding='async'></div>");
  }
  sb_puts(sb, "<div class='hero-body'>");
  const std::string_view name = item_title.empty() ? group_title : item_title;
  if (!logo.empty()) {
    sb_puts(sb, "<img class='hero-logo' src='");
    sb_html(sb, quor_img(logo, "w500"));
    sb_puts(sb, "' alt='");
    sb_html(sb, name);
    sb_puts(sb, "'>");
  } else {
    sb_puts(sb, "<h1 class='hero-title'>");
    sb_html(sb, name);
    sb_puts(sb, "</h1>");
  }
  sb_puts(sb, "<div class='hero-meta'>");
  if (!group_title.empty() && !item_title.empty() && !logo.empty()) {
    sb_html(sb, group_title);
    sb_puts(sb, "<span class='dot'></span>");
  }
  if (year != 0) sb_printf(sb, "<span>%d</span>", year);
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
  const std::string href = pattern.empty() ? quor_link("/") : quor_pattern_href(pattern, id);
  quor_button(sb, href, series ? "View Series" : "Play", "play", "");
  if (!id.empty()) quor_watchlist_button(sb, id, quor_back_here());
  sb_puts(sb, "</div></div></section>");
}

}  // namespace

void quor_hero(sbuf& sb, const Value* heroes, std::string_view pattern) {
  if (!heroes || !heroes->IsArray() || heroes->Empty()) return;
  const std::size_t slides = std::min<std::size_t>(heroes->Size(), kMaxSlides);
  sb_puts(sb, "<section class='quor-hero' aria-label='Featured'><div class='hero-track'>");
  for (std::size_t i = 0; i < slides; ++i) {
    const Value& group = (*heroes)[static_cast<rapidjson::SizeType>(i)];
    static const Value kEmpty(rapidjson::kObjectType);
    hero_slide(sb, group.IsObject() ? group : kEmpty, pattern);
  }
  sb_puts(sb, "</div>");
  if (heroes->Size() > 1) {
    sb_puts(sb, "<div class='hero-dots'>");
    for (std::size_t i = 0; i < slides; ++i)
      sb_printf(sb, "<button class='hero-dot%s' aria-label='Slide %zu'></button>", i == 0 ? " on" : "", i + 1);
    sb_puts(sb, "</div>");
  }
  sb_puts(sb, "</section>\n");
}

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
          "aria-label='Scroll left' hidden><svg class='ico' viewBox='0 0 24 24' aria-hidden='true' "
          "stroke-width='2.2'><path d='M15 5l-7 7 7 7'/></svg></button>");
  sb_printf(sb, "<div class='shelf-row %s'>", kClass[kind >= 0 && kind <= 2 ? kind : 0]);
}

void quor_shelf_end(sbuf& sb) {
  sb_puts(sb,
          "</div><button class='shelf-nav next' type='button' aria-label='Scroll right' hidden><svg class='ico' "
          "viewBox='0 0 24 24' aria-hidden='true' stroke-width='2.2'><path d='M9 5l7 7-7 7'/></svg></button></div>"
          "</div></section>\n");
}

}  // namespace quor::web
