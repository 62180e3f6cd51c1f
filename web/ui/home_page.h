// The home page drawn from the API's home model: hero carousel, continue watching,
// the model's shelves and the featured titles. The page draws its first shelves; the rest
// come in parts of QUOR_HOME_SHELF_STEP shelves (an HTML fragment the page script fetches
// as the visitor scrolls, or without the script the same part as a page of its own).
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "common/sbuf.h"
#include "web/ui/home_model.h"

namespace quor::web {

// Shelves after continue watching drawn with the page, and per later part.
inline constexpr int QUOR_HOME_FIRST_SHELVES = 4;
inline constexpr int QUOR_HOME_SHELF_STEP = 6;

// The shelves after continue watching: the model's shelves and the featured one.
int quor_home_shelf_count(const quor::json::Value& model);

// A shelf's title as people read it: known upstream list names get their readable name
// ("MoviePopular" gives "Popular Movies"), other one-word names are split at their capitals,
// titles with spaces stay as they are.
std::string home_shelf_title(std::string_view raw);
// The page content (inside the shell) for a home model. From 0: hero, genres, continue
// watching and the first shelves; from a later shelf: that part alone. Each part ends with
// the "More" block while shelves remain.
void quor_home_content(sbuf& sb, const quor::json::Value& model, int from = 0);
// The fragment the page script fetches: shelves from..from+QUOR_HOME_SHELF_STEP and the
// next "More" block; nothing past the last shelf.
void quor_home_shelves(sbuf& sb, const quor::json::Value& model, int from);
// The whole page: shell, content, shell end.
void quor_home_page(sbuf& sb, const quor::json::Value& model, int from = 0);

}  // namespace quor::web
