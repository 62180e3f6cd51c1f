// The My List page: every title on the visitor's watchlist as a grid of cards, sorted by
// the time of adding (newest first) or by title, each with a Remove button. The order is
// in the address (?sort=added|title), so it works without the page script; with it, Remove
// takes the card away in place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/sbuf.h"

namespace quor::web {

enum class MyListSort { added, title };

// What an empty My List says (here and on the account page).
inline constexpr std::string_view QUOR_MYLIST_EMPTY =
    "Nothing on My List yet. Add titles with the My List button on their pages.";

// "title" sorts by title; anything else (and nothing) by the time of adding.
MyListSort mylist_sort_param(std::string_view text);
// The page's own address for `sort`: "/watchlist" or "/watchlist?sort=title".
std::string mylist_path(MyListSort sort);
// The cards of a /watchlist answer's items in the order `sort` asks: the API's order
// (newest first) or by title, letters compared without case, ties in the API's order.
std::vector<const quor::json::Value*> mylist_order(const quor::json::Value* items, MyListSort sort);

// The page content inside the shell; `items` null when the watchlist could not be loaded.
void quor_mylist_content(sbuf& sb, const quor::json::Value* items, MyListSort sort);
// The whole page: shell with the "My List" tab marked, content, shell end.
void quor_mylist_page(sbuf& sb, const quor::json::Value* items, MyListSort sort);

}  // namespace quor::web
