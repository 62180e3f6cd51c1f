// The style and script texts compiled into the web library from the project's shared/
// folder, and the brand images. Long texts are (pointer, length) pairs: always copy them
// by length.
#pragma once

#include <cstddef>
#include <string_view>

namespace quor::web {

std::string_view quor_theme_css();     // theme variables, dark and light
std::string_view quor_usermenu_css();  // user chip and drop-down
std::string_view quor_browse_css();    // search field, grids, pager, browse, search and person pages
std::string_view quor_theme_js();      // the theme toggle script at the end of a page
const char* quor_css();                // page style
std::size_t quor_css_len();
const char* quor_js();  // media-layer script
std::size_t quor_js_len();
std::string_view quor_player_css();     // the /watch player page
std::string_view quor_player_js();      // the /watch player script
std::string_view card_css_text();       // card style with its @@IMDB@@ / @@RT@@ placeholders
std::string_view quor_head_js();        // the head script: saved theme and embedded mode
std::string_view quor_embedded_css();   // what an embedded page hides
std::string_view quor_account_css();    // the /account page
std::string_view quor_settings_css();   // the /settings page
std::string_view quor_watchlist_css();  // the Watchlist toggle button
std::string_view quor_watchlist_js();   // its script: toggles in place
std::string_view quor_sw_js();          // the service worker, with its @@...@@ placeholders
std::string_view quor_offline_css();    // the offline page's own rules
std::string_view quor_suggest_js();     // suggestions while typing in a search field
std::string_view quor_couch_js();       // arrow-key (remote control) navigation of every page

// The brand images as raw PNG bytes.
std::string_view brand_png_logo();
std::string_view brand_png_logo_lg();
std::string_view brand_png_favicon();
std::string_view brand_png_imdb();
std::string_view brand_png_rotten();
// The installable app's icons (drawn from shared/brand/app_icon*.svg at build time).
std::string_view app_png_icon_192();
std::string_view app_png_icon_512();
std::string_view app_png_icon_maskable();  // 512 px, the mark inside the safe zone

}  // namespace quor::web
