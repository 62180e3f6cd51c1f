/*
 * Draws the settings form: three groups of radio buttons, for the card style, the theme and the
 * watched titles, posted together to /settings. The current values come in as arguments and only
 * decide which buttons are checked; nothing here reads or stores a setting. quor_settings_content
 * is the body alone, and quor_settings_page puts the page frame around it.
 */
#include "web/ui/settings_page.h"

#include "web/core/links.h"
#include "web/ui/assets.h"
#include "web/ui/cards.h"
#include "web/ui/html.h"
#include "web/ui/page.h"
#include "web/ui/ui.h"

namespace quor::web {

namespace {

// The made-up title that both card previews draw, so they differ in style and not in content.
constexpr std::string_view kSample =
    R"({"imDbId":"tt0000000","title":"Preview Title","year":2024,"duration":118,"genres":["Drama","Mystery"],)"
    R"("ratings":{"Internet Movie Database":0.82,"Rotten Tomatoes":0.91,"Metacritic":0.77},"onDrave":true})";

// Writes the label and its radio button but leaves the label open; the caller adds the description
// and the closing tag.
void option_open(sbuf& sb, std::string_view name, std::string_view value, bool checked) {
  sb_puts(sb, "<label class='set-option'><input type='radio' name='");
  sb_html(sb, name);
  sb_puts(sb, "' value='");
  sb_html(sb, value);
  sb_puts(sb, checked ? "' checked>" : "'>");
}

void card_style_choices(sbuf& sb, int style) {
  // Parsed once, on the first call, and kept for later ones. If parsing failed, the options would
  // still be drawn, with empty previews.
  static const auto sample = quor::json::Doc::parse(kSample);
  // The position is the style number, 0 for tv and 1 for classic. The loop passes it to the card
  // and picks the bold name by it, so the order must stay.
  static constexpr std::pair<const char*, const char*> kStyles[] = {
      {"tv", "Posters with the title below, as on a TV"}, {"classic", "Posters with ratings and the info bar"}};
  sb_puts(sb,
          "<fieldset><legend>Card style</legend><p class='set-hint'>How titles look in shelves and grids.</p>"
          "<div class='set-options'>");
  for (int i = 0; i < 2; ++i) {
    option_open(sb, "card", kStyles[i].first, style == i);
    sb_puts(sb, i == 0 ? "<b>TV</b><small>" : "<b>Classic</b><small>");
    sb_html(sb, kStyles[i].second);
    // The preview is a real card inside a label, so inert keeps it out of the focus order and
    // aria-hidden out of what a screen reader says.
    sb_puts(sb, "</small><span class='set-preview' aria-hidden='true' inert>");
    if (sample) quor_card_poster_as(sb, sample->root(), "", nullptr, i);
    sb_puts(sb, "</span></label>");
  }
  sb_puts(sb, "</div></fieldset>");
}

void theme_options(sbuf& sb, std::string_view theme) {
  static constexpr std::pair<const char*, const char*> kLabels[] = {
      {"System", "Follows the device's light or dark setting"},
      {"Dark", "Black background"},
      {"Light", "Light background"}};
  sb_puts(
      sb,
      "<fieldset><legend>Theme</legend><p class='set-hint'>The colours of every page.</p><div class='set-options'>");
  // Labels and QUOR_THEMES are paired by position, so a change to the order or number of themes
  // has to be made in both. A theme outside the list leaves no button checked.
  for (std::size_t i = 0; i < 3; ++i) {
    option_open(sb, "theme", QUOR_THEMES[i], theme == QUOR_THEMES[i]);
    sb_puts(sb, "<span class='set-swatch ");
    sb_puts(sb, QUOR_THEMES[i]);
    sb_puts(sb, "' aria-hidden='true'><i></i><i></i><i></i></span><b>");
    sb_puts(sb, kLabels[i].first);
    sb_puts(sb, "</b><small>");
    sb_puts(sb, kLabels[i].second);
    sb_puts(sb, "</small></label>");
  }
  sb_puts(sb, "</div></fieldset>");
}

void watched_options(sbuf& sb, bool hide) {
  sb_puts(sb,
          "<fieldset><legend>Watched titles</legend><p class='set-hint'>Titles you have watched to the end carry "
          "a tick on their cards.</p><div class='set-options'>");
  // The two options test opposite values of the same flag, so exactly one is checked.
  option_open(sb, "watched", "show", !hide);
  sb_puts(sb, "<b>Show in shelves</b><small>Watched titles stay in the shelves, with their tick</small></label>");
  option_open(sb, "watched", "hide", hide);
  sb_puts(sb, "<b>Hide from shelves</b><small>Shelves leave out the titles you have watched</small></label>");
  sb_puts(sb, "</div></fieldset>");
}

}  // namespace

void quor_settings_content(sbuf& sb, int style, std::string_view theme, bool saved, bool hide_watched) {
  html_style(sb, quor_settings_css());
  sb_puts(sb, "<div class='quor-wrap set'><h1>Settings</h1><p class='set-hint'>Saved in this browser.</p>");
  if (saved) {
    sb_puts(sb, "<p class='set-saved' role='status'>Your settings are saved.</p>");
  }
  sb_puts(sb, "<form method='post' action='");
  sb_html(sb, quor_link("/settings"));
  sb_puts(sb, "'>");
  card_style_choices(sb, style);
  theme_options(sb, theme);
  watched_options(sb, hide_watched);
  sb_puts(sb, "<button class='quor-btn' type='submit'>Save settings</button></form></div>");
}

void quor_settings_page(sbuf& sb, int style, std::string_view theme, bool saved, bool hide_watched) {
  quor_page_begin(sb, "Settings \xC2\xB7 DRAVE+", "");
  quor_settings_content(sb, style, theme, saved, hide_watched);
  quor_page_end(sb);
}

}  // namespace quor::web
