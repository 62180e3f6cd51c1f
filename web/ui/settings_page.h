// The /settings page: the card style (the "quor_card" cookie), the theme (the
// "quor_theme" cookie, which the navigation's toggle writes too) and whether shelves
// show watched titles (the "quor_watched" cookie, "hide" or none), as one plain form
// whose choices show a preview of what they give. Works without the script.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/sbuf.h"
#include "web/core/theme_cookie.h"

namespace quor::web {

inline constexpr int QUOR_SETTINGS_COOKIE_AGE = 365 * 24 * 3600;

// `style` 0 tv / 1 classic, `theme` one of QUOR_THEMES; `saved` draws the confirmation;
// `hide_watched` is the shelves' choice.
void quor_settings_content(sbuf& sb, int style, std::string_view theme, bool saved, bool hide_watched = false);
void quor_settings_page(sbuf& sb, int style, std::string_view theme, bool saved, bool hide_watched = false);

}  // namespace quor::web
