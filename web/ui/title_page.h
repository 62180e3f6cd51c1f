// The title page of a movie or series, drawn from the API's title model: the detail hero
// with ratings, genres and the Play / Trailer / Watchlist buttons, then the plot, facts,
// providers, cast, gallery, similar titles and the collection. A series adds a year
// range, tabs (Overview, Episodes, Cast; chosen by "tab=") and the episodes of the season
// chosen by "season=". Everything is drawn on the server; links carry every choice.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "common/sbuf.h"

namespace quor::web {

struct TitlePlay;

// The tab a "tab" parameter names ("overview", "episodes", "cast"); overview otherwise.
std::string_view title_tab(std::string_view requested);

// The page content (inside the shell) for a title model; `play` (may be null: nothing
// known) says whether there is a file and where the visitor is.
void quor_title_content(sbuf& sb, const json::Value& model, std::string_view tab, const TitlePlay* play = nullptr);
// The whole page: shell, content, shell end.
void quor_title_page(sbuf& sb, const json::Value& model, std::string_view tab, const TitlePlay* play = nullptr);

// The whole 404 answer for a title the catalogue does not know, with a way to search.
std::string quor_title_not_found_answer(std::string_view message);

}  // namespace quor::web
