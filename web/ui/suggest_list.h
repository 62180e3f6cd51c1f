// The suggestions shown while a visitor types in a search field: an HTML fragment of list
// options (titles first, then people, at most eight in all) that the page script puts in
// the field's list box. Each option carries the address it opens in "data-href"; the
// script numbers the options' ids itself.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "common/sbuf.h"

namespace quor::web {

inline constexpr int SUGGEST_MAX = 8;
inline constexpr int SUGGEST_PEOPLE_MAX = 2;

// "/search?q=..&limit=8" for the API's lean search answer.
std::string suggest_api_path(std::string_view query);

// The options for the API's lean answer `model` (null: none).
void quor_suggest_list(sbuf& sb, const quor::json::Value* model);

}  // namespace quor::web
