// The cards routes place in shelves and grids: poster (in the visitor's style),
// landscape (continue watching, with progress) and person tiles.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "common/sbuf.h"

namespace quor::web {

// Optional additions a caller gives a card.
struct card_extras {
  std::string badge;
  std::string sub;
  double progress = -1;  // fraction watched; negative: no bar
};

// The pattern of a card that opens its title page.
inline constexpr std::string_view kTitlePattern = "/title?id=%s";

// Draws one card; `type` 0 poster, 1 landscape, 2 person. The target is `pattern` with
// the card's id ("imDbId", else "imdb") in place of "%s", under the prefix; no pattern,
// no target.
void quor_card(sbuf& sb, const quor::json::Value& card, int type, std::string_view pattern, const card_extras* extras);
// A poster card of a shelf; a watched one stays out when the visitor hides watched cards.
void quor_shelf_card(sbuf& sb, const quor::json::Value& card, std::string_view pattern);
// A poster in the visitor's card style (quor_card_style).
void quor_card_poster(sbuf& sb, const quor::json::Value& card, std::string_view href, const card_extras* extras);
// A poster in style 0 ("tv") or 1 ("classic").
void quor_card_poster_as(sbuf& sb, const quor::json::Value& card, std::string_view href, const card_extras* extras,
                         int style);
void quor_card_landscape(sbuf& sb, const quor::json::Value& card, std::string_view href, const card_extras* extras);
void quor_card_person(sbuf& sb, const quor::json::Value& person, std::string_view href, const card_extras* extras);
// The sub-line of a continue-watching card ("12 min left"), whose "position" and
// "duration" are seconds; "" for other cards. Continue cards use it instead of the info
// bar, which would read those seconds as minutes.
std::string card_continue_sub(const quor::json::Value& card);
// The additions of a continue-watching card: progress bar, "S1 E2" badge, minutes left.
card_extras card_continue_extras(const quor::json::Value& card);
// Where a continue-watching card resumes: "/watch?id=ID[&s=S&e=E]&t=SECONDS" (under the
// prefix); "" without an id.
std::string card_resume_href(const quor::json::Value& card);
// Width in percent of a progress bar: 100 above 1, else rounded half up and at least 2.
int card_progress_percent(double progress);

}  // namespace quor::web
