/*
 * Turns a JSON record of a title into a card_view and draws it as the classic HTML card.
 * card_render runs card_info_load first and from then on works on the view alone. The stylesheet
 * and the brand images are built on first use and kept in function-local statics, so the pointers
 * and references handed out stay valid while the program runs. Building the stylesheet pulls in
 * the two rating marks it embeds.
 */
#include "web/ui/card.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/none_text.h"
#include "common/text_codec.h"
#include "web/core/links.h"
#include "web/ui/assets.h"
#include "web/ui/html.h"
#include "web/ui/jread.h"
#include "web/ui/watched_marks.h"

namespace quor::web {

using quor::json::Value;

namespace {

// The first key wins as soon as it holds something other than null: with "year":null and
// "Year":1999 the result is the 1999.
const Value* two_key(const Value& obj, std::string_view first, std::string_view second) {
  if (const Value* v = quor::json::get_present(obj, first)) return v;
  return quor::json::get_present(obj, second);
}

// A missing value, one that is not a string and one that means nothing, such as "N/A", all become
// "", so callers only need to test for empty. A wrong type under the first key does not bring the
// second key into play.
std::string text_of(const Value& obj, std::string_view first, std::string_view second) {
  const Value* v = two_key(obj, first, second);
  if (!v || !v->IsString() || quor_text_is_none(quor::json::as_view(*v))) return std::string();
  return std::string(quor::json::as_view(*v));
}

int int_of(const Value& obj, std::string_view first, std::string_view second) {
  return jread_int(two_key(obj, first, second));
}

bool flag_of(const Value& obj, std::string_view first, std::string_view second) {
  return jread_flag(two_key(obj, first, second));
}

// The result is a fraction in (0, 1] or -1, so callers can tell a usable rating by testing for >
// 0.
double rating_of(const Value* ratings, std::string_view source) {
  if (!ratings || !ratings->IsObject()) return -1;
  const Value* v = quor::json::get_present(*ratings, source);
  if (!v) return -1;
  double d = -1;
  if (v->IsNumber()) {
    d = v->GetDouble();
  } else if (v->IsString() && v->GetStringLength() > 0) {
    const std::string s(quor::json::as_view(*v));
    char* end = nullptr;
    d = std::strtod(s.c_str(), &end);
    // strtod stops at the first character it cannot use. "0.81" is read to its end, while "8.1/10"
    // stops at the slash and is refused whole.
    if (*end != '\0') return -1;
  }
  if (!std::isfinite(d) || d <= 0) return -1;
  return d > 1 ? 1 : d;
}

std::string data_uri(std::string_view png) { return "data:image/png;base64," + base64_encode(png); }

// Adding 0.5 before the cast rounds half up for positive ratings, the only ones card_render
// passes: 0.914 with factor 100 gives 91.9 and then 91.
long long scaled(double rating, double factor) { return static_cast<long long>(rating * factor + 0.5); }

}  // namespace

bool card_info_load(card_view& view, const Value& card) {
  // Resetting first lets a caller reuse one view for several records without keeping genres or
  // ratings of the previous one.
  view = card_view{};
  if (!card.IsObject()) return false;
  view.id = text_of(card, "imDbId", "IMDbId");
  view.title = text_of(card, "title", "Title");
  view.poster = text_of(card, "posterUrl", "PosterUrl");
  view.picture = text_of(card, "pictureUrl", "PictureUrl");
  view.year = int_of(card, "year", "Year");
  view.duration = int_of(card, "duration", "Duration");
  view.is_series = flag_of(card, "isTVShow", "IsTVShow");
  view.on_service = flag_of(card, "inDraveQuor", "InDraveQuor");
  view.high_speed = flag_of(card, "inHighSpeed", "InHighSpeed");
  if (const Value* g = two_key(card, "genres", "Genres"); g && g->IsArray()) {
    for (const Value& item : g->GetArray()) {
      // The limit counts the genres kept, not the items read, so skipped blanks do not use up a
      // place.
      if (view.genres.size() >= 8) break;
      if (item.IsString() && !quor_text_is_none(quor::json::as_view(item)))
        view.genres.emplace_back(quor::json::as_view(item));
    }
  }
  const Value* ratings = two_key(card, "ratings", "Ratings");
  view.imdb = rating_of(ratings, "Internet Movie Database");
  view.rotten = rating_of(ratings, "Rotten Tomatoes");
  view.metacritic = rating_of(ratings, "Metacritic");
  // On false the view may still hold other fields, such as a year, so callers must go by the
  // result and not by the contents.
  return !view.title.empty() || !view.id.empty();
}

void card_info_bar(sbuf& sb, const card_view& view) {
  // Written without printf: the bar is drawn for every card of a page.
  const auto put_int = [&sb](int n) {
    // The longest 32-bit int, with its sign, takes 11 characters, so to_chars cannot run out of
    // room. It writes no terminator, hence the explicit length below.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    sb_putn(sb, digits, static_cast<std::size_t>(end - digits));
  };
  // Tells whether something already stands on the bar, so a separator comes only between parts:
  // genres alone start without a dot.
  bool before = false;
  if (view.year > 0) {
    put_int(view.year);
    before = true;
  }
  if (view.duration > 0) {
    if (before) sb_puts(sb, " &middot; ");
    put_int(view.duration);
    sb_puts(sb, " min");  // the same "N min" as the hero and the title page
    before = true;
  }
  for (std::size_t i = 0; i < view.genres.size(); ++i) {
    if (i == 0 && before) sb_puts(sb, " &middot; ");
    if (i > 0) sb_puts(sb, ", ");
    sb_html(sb, view.genres[i]);
  }
}

void card_render(sbuf& sb, const Value& card, const card_options* options) {
  card_view v;
  if (!card_info_load(v, card)) return;
  // A loaded record has a title or an id, so the title is not empty from here on.
  if (v.title.empty()) v.title = v.id;
  const card_options defaults;
  const card_options& o = options ? *options : defaults;
  // The options can add a dot but not take one away: availability in the record lights it by
  // itself.
  const bool yellow = o.force_yellow || o.force_both || v.on_service;
  const bool green = o.force_green || o.force_both || v.high_speed;
  const bool status = o.force_both || yellow || green;
  const bool link = !o.href.empty();

  if (link) {
    sb_puts(sb, o.large ? "<a class=\"dvc-card dvc-lg\" href=\"" : "<a class=\"dvc-card\" href=\"");
    sb_html(sb, o.href);
    sb_puts(sb, "\" title=\"");
    sb_html(sb, v.title);
    sb_puts(sb, "\">");
  } else {
    sb_puts(sb, o.large ? "<div class=\"dvc-card dvc-lg\">" : "<div class=\"dvc-card\">");
  }
  sb_puts(sb, "<div class=\"dvc-pw\">");
  if (const std::string src = quor_img(v.poster, o.large ? "w500" : "w342"); !src.empty()) {
    const std::string alt = std::string(v.title) + " poster";
    html_img(sb, {{"loading", "lazy"}, {"decoding", "async"}, {"src", src}, {"alt", alt}}, '"');
  } else {
    sb_puts(sb, "<div class=\"dvc-ph\">");
    html_img(sb, {{"alt", ""}, {"src", card_brand_logo_lg()}}, '"');
    sb_puts(sb, "<span class=\"dvc-ph-id\">");
    sb_html(sb, v.title);  // the title, never the catalogue id
    sb_puts(sb, "</span></div>");
  }
  quor_watched_tick(sb, v.id);
  // The bar goes to its own buffer first, so that a record without year, duration and genres
  // leaves no empty strip on the poster.
  sbuf bar;
  card_info_bar(bar, v);
  if (bar.len) {
    sb_puts(sb, "<div class=\"dvc-ib\">");
    // Copied without escaping, because card_info_bar has already escaped the genres and its
    // &middot; must stay an entity.
    sb_puts(sb, bar.view());
    sb_puts(sb, "</div>");
  }
  sb_puts(sb, "</div>");
  sb_puts(sb, status ? "<div class=\"dvc-meta dvc-has-st\"><p class=\"dvc-t\">"
                     : "<div class=\"dvc-meta\"><p class=\"dvc-t\">");
  sb_html(sb, v.title);
  sb_puts(sb, "</p>");
  if (o.show_ratings && (v.imdb > 0 || v.rotten > 0 || v.metacritic > 0)) {
    sb_puts(sb, "<div class=\"dvc-r\">");
    if (v.imdb > 0) {
      // Thousandths give the whole number and one decimal in integer arithmetic: 0.81 becomes 810,
      // then 810 / 100 = 8 and 10 / 10 = 1, shown as 8.1/10.
      const long long n = scaled(v.imdb, 1000);
      sb_printf(sb, "<span><i class=\"dvc-ic dvc-imdb\" role=\"img\" aria-label=\"IMDb\"></i>%lld.%lld/10</span>",
                n / 100, (n % 100) / 10);
    }
    if (v.rotten > 0)
      sb_printf(sb, "<span><i class=\"dvc-ic dvc-rt\" role=\"img\" aria-label=\"Rotten Tomatoes\"></i>%lld%%</span>",
                scaled(v.rotten, 100));
    if (v.metacritic > 0) {
      const long long m = scaled(v.metacritic, 100);
      sb_printf(sb,
                "<span><i class=\"dvc-ms\" title=\"Metascore %lld\">%lld</i><em class=\"dvc-ms-l\" "
                "style=\"font-style:normal\">Metascore</em></span>",
                m, m);
    }
    sb_puts(sb, "</div>");
  }
  if (status) {
    sb_puts(sb, "<span class=\"dvc-st\">");
    if (yellow) sb_puts(sb, "<i class=\"dvc-dot dvc-dot-y\" title=\"on DRAVE+\"></i>");
    if (green) sb_puts(sb, "<i class=\"dvc-dot dvc-dot-g\" title=\"high speed\"></i>");
    sb_puts(sb, "</span>");
  }
  sb_puts(sb, "</div>");
  sb_puts(sb, link ? "</a>" : "</div>");
}

namespace {

const std::string& built_css() {
  static const std::string css = [] {
    const std::string_view blob = card_css_text();
    std::string out;
    out.reserve(blob.size() + 4096);
    for (std::size_t i = 0; i < blob.size();) {
      // compare shortens its range at the end of the blob, so a marker test near the end reads
      // nothing beyond it. The scan moves through the blob only, and inserted text is not searched
      // for markers.
      if (blob.compare(i, 8, "@@IMDB@@") == 0) {
        out += card_brand_imdb();
        i += 8;
      } else if (blob.compare(i, 6, "@@RT@@") == 0) {
        out += card_brand_rotten();
        i += 6;
      } else {
        out += blob[i++];
      }
    }
    return out;
  }();
  return css;
}

}  // namespace

const char* card_css() { return built_css().c_str(); }
std::size_t card_css_len() { return built_css().size(); }

namespace {

// Each brand image becomes its data address once, on first use.
template <std::string_view (*Png)()>
const std::string& brand_uri() {
  // Each Png argument makes a separate instantiation with its own static, which keeps the images
  // apart.
  static const std::string uri = data_uri(Png());
  return uri;
}

}  // namespace

const std::string& card_brand_logo() { return brand_uri<brand_png_logo>(); }
const std::string& card_brand_logo_lg() { return brand_uri<brand_png_logo_lg>(); }
const std::string& card_brand_favicon() { return brand_uri<brand_png_favicon>(); }
const std::string& card_brand_imdb() { return brand_uri<brand_png_imdb>(); }
const std::string& card_brand_rotten() { return brand_uri<brand_png_rotten>(); }

}  // namespace quor::web
