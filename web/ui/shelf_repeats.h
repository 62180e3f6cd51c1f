// Which shelves of a page repeat an earlier one. Upstream lists overlap: the featured
// titles are the first titles of the cinema list, so the page would show one row twice.
#pragma once

#include <string_view>
#include <vector>

namespace quor::web {

// The titles of one shelf, in the order it shows them.
using ShelfIds = std::vector<std::string_view>;

// For each shelf, whether it repeats an earlier one: its titles, in the same order, are
// all of an earlier shelf's titles or the first ones of them (a shorter cut of the same
// list). The first of such shelves is kept. A shelf without titles repeats nothing.
std::vector<bool> shelf_repeats(const std::vector<ShelfIds>& shelves);

}  // namespace quor::web
