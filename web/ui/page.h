// The page shell every HTML page shares: head with the theme and styles, the navigation
// bar with brand, section tabs, theme toggle and user menu, the main element the route
// fills, the footer, the bottom tab bar and the two scripts.
//
// Calling order: quor_page_begin -> route content -> quor_page_end -> quor_page_emit.
#pragma once

#include <string>
#include <string_view>

#include "common/sbuf.h"

namespace quor::web {

struct quor_tab {
  const char* id;
  const char* label;
  const char* path;
};
inline constexpr quor_tab QUOR_TABS[] = {
    {"home", "Home", "/"},
    {"movies", "Movies", "/browse?kind=movies"},
    {"series", "TV Shows", "/browse?kind=series"},
    {"mylist", "My List", "/watchlist"},
    {"search", "Search", "/search"},
};

// The start every document shares: the doctype, <html> with the theme the settings chose,
// the meta lines and the escaped <title>, each line ended.
void quor_document_head(sbuf& sb, std::string_view title);
// Everything from the doctype to the opening of main. An empty title gives "DRAVE+";
// an empty `active` marks no tab.
void quor_page_begin(sbuf& sb, std::string_view title, std::string_view active);
// The same for a page whose main action comes first in the tab order, right after the skip
// link (a title's Play): the navigation bar follows main in the document and quor_page_end
// draws it there; the style keeps it at the top of the screen.
void quor_page_begin_main_first(sbuf& sb, std::string_view title, std::string_view active);
// Everything from the close of main to the end of the document.
void quor_page_end(sbuf& sb);
// quor_document_head for a document that every visitor gets alike (the app's offline page,
// which the service worker keeps): no theme from the settings, so it follows the system's.
void quor_document_head_unthemed(sbuf& sb, std::string_view title);
// Status 200, "Cache-Control: no-store" and the page as HTML; ends the process.
[[noreturn]] void quor_page_emit(const sbuf* sb);
// The avatar letter of a name: its first whole UTF-8 character, ASCII letters upper-cased;
// "?" for a broken sequence, empty for an empty name.
std::string quor_avatar_letter(std::string_view name);
// The user chip and its drop-down (nothing in "none" mode, nothing for a signed-out visitor).
void user_menu(sbuf& sb);
// The brand mark: a ringed four-pointed star.
void quor_brand_mark(sbuf& sb);

}  // namespace quor::web
