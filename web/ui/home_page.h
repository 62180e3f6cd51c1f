// The home page drawn from the API's home model: hero carousel, continue watching,
// the model's shelves and the featured titles.
#pragma once

#include <string>
#include <string_view>

#include "api/core/json.h"
#include "api/core/sbuf.h"

namespace quor::web {

// Cards per shelf the home page asks the API for.
inline constexpr int QUOR_HOME_CAP = 40;

// The API path of the home model the pages are drawn from.
std::string quor_home_model_path();

// A shelf's title as people read it: known upstream list names get their readable name
// ("MoviePopular" gives "Popular Movies"), other one-word names are split at their capitals,
// titles with spaces stay as they are.
std::string home_shelf_title(std::string_view raw);
// The page content (inside the shell) for a home model.
void quor_home_content(sbuf& sb, const quor::json::Value& model);
// The whole page: shell, content, shell end.
void quor_home_page(sbuf& sb, const quor::json::Value& model);

}  // namespace quor::web
