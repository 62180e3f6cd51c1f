// The watchlist toggle of the home hero and the title page: a POST form to /watchlist that
// adds or removes one title and comes back to the page; with the page script on, it
// changes in place. The visitor's watchlist ids are asked for once per page, through the
// web's kept copy (fresh for the API's few seconds; the /watchlist route drops it when it
// changes the list).
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/sbuf.h"

namespace quor::web {

// The API path of the visitor's watchlist ids.
std::string quor_watchlist_ids_path();
// Asks the API once per page for the ids on the visitor's watchlist (profile from the
// cookie; web/core/api_id_set.h); until a route calls it, or when the API fails, every
// toggle offers to add.
void quor_watchlist_load();
// The loaded ids, sorted and joined: what the buttons of a page depend on.
std::string quor_watchlist_signature();
// The ids of a /watchlist?fields=ids answer.
std::set<std::string> quor_watchlist_ids_from(const quor::json::Value& answer);
bool quor_watchlist_has(std::string_view id);
// Marks `id` as on (or off) the watchlist for the rest of the page.
void quor_watchlist_mark(std::string_view id, bool on);

// The small style and script of the toggles and of My List's Remove forms, once per page.
void quor_watchlist_assets(sbuf& sb);
// The toggle for `id`, coming back to `back` (a same-site path). The first toggle of a
// page also brings the small style and script that make toggles change in place.
void quor_watchlist_button(sbuf& sb, std::string_view id, std::string_view back);

}  // namespace quor::web
