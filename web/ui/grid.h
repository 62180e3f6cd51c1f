// Blocks of the catalogue pages that list titles page by page: the responsive poster grid
// and the pager (previous, page numbers, next) made of plain links, so paging works
// without the script.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/sbuf.h"

namespace quor::web {

// The poster cards of `cards` (an array of card records) in a grid, each linking to its
// title page. Nothing for a missing or empty array.
void quor_poster_grid(sbuf& sb, const quor::json::Value* cards);

// The link of page `page` of the list being shown.
using PageHref = std::function<std::string(std::int64_t page)>;

// The pager for `page` of `pages`; nothing when there is one page. Shows the first and last
// page, the pages around the current one and gaps between them.
void quor_pager(sbuf& sb, std::int64_t page, std::int64_t pages, const PageHref& href);

// A page number from a query value for the API, which clamps it to the pages there are:
// 1 without a leading number or for 0 and less, at most 1000000000.
std::int64_t quor_page_param(std::string_view text);

// Whether a model says that some of its cards could not be fetched ("degraded": true).
bool model_degraded(const quor::json::Value& model);
// For such a model, a notice in words a viewer understands that some titles are missing
// for now; nothing otherwise.
void quor_degraded_notice(sbuf& sb, const quor::json::Value& model);

// The integer member `key` of a model, or `fallback`.
std::int64_t model_int(const quor::json::Value& model, std::string_view key, std::int64_t fallback);

}  // namespace quor::web
