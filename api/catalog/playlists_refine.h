// A browse list sorted and filtered (common/browse_filters.h): the cards of every title of
// the list are built, a batch at a time, the filters keep some, the sort orders them
// (stable, so equal titles keep the list's own order), and one page of them is answered.
// Only a request that names a sort or a filter takes this path, so the plain answers stay
// as they were.
#pragma once

#include <string>
#include <vector>

#include "common/browse_filters.h"
#include "common/json.h"

namespace quor::api {

// Titles whose cards are built at once. A list of any length is looked at whole, one batch
// after the other; only the sort keys of the titles that pass are kept between batches, so
// memory stays the same whatever the list's length.
inline constexpr std::size_t PL_REFINE_BATCH = 2000;

// Whether a card record passes the filters (the sort is not looked at).
bool pl_card_matches(const quor::json::Value& card, const quor::BrowseFilters& f);

// Orders the cards by the sort: rating and year highest first, title A to Z (letter case
// ignored); none keeps the order.
void pl_sort_cards(std::vector<const quor::json::Value*>& cards, quor::BrowseSort sort);

// Appends "total" (titles that pass), the page window, "cards", then "listTotal" (titles
// looked at: every title of the list that has a card), "genres" (the distinct genres of those titles, A to Z) and
// "filters" (what was applied) to `root`.
void pl_refined_page(quor::json::Value& root, quor::json::Doc& doc, const std::vector<std::string>& ids, int page,
                     int page_size, const quor::BrowseFilters& f);

}  // namespace quor::api
