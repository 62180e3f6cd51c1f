// The search page: a search form (focused when there is no query yet), the number of
// titles found, the results as a poster grid with a pager, and an empty state that says
// nothing was found while the form keeps the query for editing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/sbuf.h"

namespace quor::web {

// "/search?q=...&page=N" for the API.
std::string search_api_path(std::string_view query, std::int64_t page);
// The page link of `query` at `page` (under the site prefix).
std::string search_href(std::string_view query, std::int64_t page);

// `model` is null when no query was given.
void quor_search_page(sbuf& sb, const quor::json::Value* model, std::string_view query);

}  // namespace quor::web
