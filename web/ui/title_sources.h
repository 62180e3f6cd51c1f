// What a title page is drawn from, asked of the API through the web's kept copies: the
// title model (and the answer when it cannot be drawn), and beside it the visitor's marks
// (watchlist and watched ids), places in the title (the API's progress) and whether the
// title has a file at all (the API's prewarm check of the file list). The page's tag
// follows the tags of all of them, so an unchanged page is sent as kept and a form that
// changes one of them changes the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "web/core/model_cache.h"
#include "web/ui/title_play.h"

namespace quor::web {

// "/title?id=…[&season=…]" (`encoded_id` already percent-encoded).
std::string quor_title_model_path(std::string_view encoded_id, const std::optional<std::string>& season);

// Returns when the title model can be drawn (a 200 answer that parsed); otherwise ends the
// process: 502 when the API did not answer, the not-found page for 404, the error page with
// the API's message for 400, and 502 for anything else (a kept copy that did not parse is
// forgotten).
void quor_title_model_or_error(const KeptAnswer& title);

// The play facts of a title page and the tag of the places they came from (empty when the
// API gave none or its answer was unusable).
struct TitleFacts {
  TitlePlay play;
  std::string places_tag;
};

// Loads the visitor's marks, then asks for the places in the title and, for the file the
// main button would open, whether there is one. Only the file list is checked: resolving
// the link and probing the file would hold the page back.
TitleFacts quor_title_facts(std::string_view encoded_id, const quor::json::Value& model);

// The page's tag; empty (draw the page every time) unless both the title model and the
// places have a tag.
std::string quor_title_page_tag(const KeptModelInfo& title, const TitleFacts& facts);

}  // namespace quor::web
