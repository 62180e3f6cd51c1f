// The visitor's watched movies as marks on cards: the ids come from the API's progress
// once per page; a watched card shows a tick, and with the "quor_watched" cookie set to
// "hide" (a choice of /settings) shelves leave watched cards out.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/sbuf.h"

namespace quor::web {

// The API path of the visitor's watched ids.
std::string quor_watched_ids_path();
// The ids of a GET /progress answer without a title ("watched").
std::set<std::string> quor_watched_ids_from(const quor::json::Value& answer);
// Asks the API once per page (a kept copy while the API's max-age lasts, revalidated after);
// until a route calls it, or when the API fails, nothing is watched.
void quor_watched_load();
// The API path of the visitor's places in one title (`encoded_id`: percent-encoded).
std::string quor_title_places_path(std::string_view encoded_id);
// Forgets the kept copies that a change of playback places in a title makes out of date:
// the home model (its continue shelf), the watched ids and the title's places.
void quor_forget_place_models(std::string_view encoded_id);
bool quor_watched_has(std::string_view id);
// The loaded ids and the setting, joined: what a kept page's cards depend on.
std::string quor_watched_signature();

// The tick of a watched card (nothing for others), drawn over its picture.
void quor_watched_tick(sbuf& sb, std::string_view id);

// The "quor_watched" cookie is "hide".
bool quor_watched_hide_setting();
// The card of `id` stays out of shelves: it is watched and the visitor hides watched cards.
bool quor_watched_hidden(std::string_view id);

}  // namespace quor::web
