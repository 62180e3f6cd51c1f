/*
 * Gives the program views of the styles, scripts and images that are built into it as byte arrays.
 * The macro declares each array with its length and defines a file-local function that views it,
 * and the public functions pass those views on without copying. quor_theme_css is the exception:
 * it assembles its text from the theme blob on first use and keeps it.
 */
#include "web/ui/assets.h"

#include <string>

namespace quor::web {

// Generated at build time from shared/ (see web/embed.cmake).
#define QUOR_ASSET(name)               \
  extern const unsigned char name[];   \
  extern const std::size_t name##_len; \
  static std::string_view name##_view() { return {reinterpret_cast<const char*>(name), name##_len}; }
// The name given must match the generated array and its "_len" constant exactly, and both must be
// defined in quor::web, or the program will not link. Each line yields one view function:
// quor_css_text gives quor_css_text_view().
QUOR_ASSET(quor_theme_css_blob)
QUOR_ASSET(quor_usermenu_css_blob)
QUOR_ASSET(quor_browse_css_blob)
QUOR_ASSET(quor_css_text)
QUOR_ASSET(card_css_blob)
QUOR_ASSET(quor_theme_js_blob)
QUOR_ASSET(quor_player_css_blob)
QUOR_ASSET(quor_player_js_blob)
QUOR_ASSET(quor_js_text)
QUOR_ASSET(quor_head_js_blob)
QUOR_ASSET(quor_embedded_css_blob)
QUOR_ASSET(quor_account_css_blob)
QUOR_ASSET(quor_settings_css_blob)
QUOR_ASSET(quor_watchlist_css_blob)
QUOR_ASSET(quor_watchlist_js_blob)
QUOR_ASSET(quor_suggest_js_blob)
QUOR_ASSET(quor_couch_js_blob)
QUOR_ASSET(brand_logo_png)
QUOR_ASSET(brand_logo_lg_png)
QUOR_ASSET(brand_favicon_png)
QUOR_ASSET(brand_imdb_png)
QUOR_ASSET(brand_rotten_png)
QUOR_ASSET(quor_sw_js_blob)
QUOR_ASSET(quor_offline_css_blob)
QUOR_ASSET(app_icon_192_png)
QUOR_ASSET(app_icon_512_png)
QUOR_ASSET(app_icon_maskable_512_png)
#undef QUOR_ASSET

std::string_view quor_player_css() { return quor_player_css_blob_view(); }
std::string_view quor_player_js() { return quor_player_js_blob_view(); }
std::string_view quor_head_js() { return quor_head_js_blob_view(); }
std::string_view quor_embedded_css() { return quor_embedded_css_blob_view(); }
std::string_view quor_account_css() { return quor_account_css_blob_view(); }
std::string_view quor_settings_css() { return quor_settings_css_blob_view(); }
std::string_view quor_watchlist_css() { return quor_watchlist_css_blob_view(); }
std::string_view quor_watchlist_js() { return quor_watchlist_js_blob_view(); }
std::string_view quor_suggest_js() { return quor_suggest_js_blob_view(); }
std::string_view quor_couch_js() { return quor_couch_js_blob_view(); }

// The theme file holds the dark set on the root and the light declarations once, between
// "/*@light*/" and "/*@end*/". They are applied on both routes into light: the root forced
// to light, and the system's light preference when the root is not forced to dark.
std::string_view quor_theme_css() {
  // Built once, on the first call, and kept in a static, so the view returned does not point at a
  // temporary.
  static const std::string css = [] {
    const std::string_view text = quor_theme_css_blob_view();
    constexpr std::string_view kBegin = "/*@light*/", kEnd = "/*@end*/";
    const auto begin = text.find(kBegin);
    // A missing begin marker is carried over into `end`, so the one test below covers both
    // markers; the text is then returned unchanged. Searching from begin ignores an end marker
    // that stands before it.
    const auto end = begin == std::string_view::npos ? begin : text.find(kEnd, begin);
    if (end == std::string_view::npos) return std::string(text);
    const std::string_view light = text.substr(begin + kBegin.size(), end - begin - kBegin.size());
    std::string out(text.substr(0, begin));
    // The light part holds bare declarations, and a selector is put around them here, so the
    // markers must stand outside any rule in the theme file.
    out += ":root[data-theme='light']{";
    out += light;
    out += "}\n@media (prefers-color-scheme:light){:root:not([data-theme='dark']){";
    out += light;
    out += "}}\n";
    // Whatever follows the end marker is kept and comes after both light rules; the markers
    // themselves are dropped.
    out += text.substr(end + kEnd.size());
    return out;
  }();
  return css;
}
std::string_view quor_usermenu_css() { return quor_usermenu_css_blob_view(); }
std::string_view quor_browse_css() { return quor_browse_css_blob_view(); }
std::string_view quor_theme_js() { return quor_theme_js_blob_view(); }
// Pointer and length come from separate functions and belong together: nothing here promises a
// zero at the end, so do not read the text as a C string. The script pair below works the same
// way.
const char* quor_css() { return quor_css_text_view().data(); }
std::size_t quor_css_len() { return quor_css_text_view().size(); }
const char* quor_js() { return quor_js_text_view().data(); }
std::size_t quor_js_len() { return quor_js_text_view().size(); }
std::string_view card_css_text() { return card_css_blob_view(); }
// The images are raw bytes in a string_view and can contain zeros, so go by size(), not by a
// terminator.
std::string_view brand_png_logo() { return brand_logo_png_view(); }
std::string_view brand_png_logo_lg() { return brand_logo_lg_png_view(); }
std::string_view brand_png_favicon() { return brand_favicon_png_view(); }
std::string_view brand_png_imdb() { return brand_imdb_png_view(); }
std::string_view brand_png_rotten() { return brand_rotten_png_view(); }
// This is the template with its "@@" marks still in place; quor_app_worker fills them in before
// the script is served.
std::string_view quor_sw_js() { return quor_sw_js_blob_view(); }
std::string_view quor_offline_css() { return quor_offline_css_blob_view(); }
// These three are used by address in the app's icon table, so they must keep taking no arguments
// and returning a string_view.
std::string_view app_png_icon_192() { return app_icon_192_png_view(); }
std::string_view app_png_icon_512() { return app_icon_512_png_view(); }
std::string_view app_png_icon_maskable() { return app_icon_maskable_512_png_view(); }

}  // namespace quor::web
