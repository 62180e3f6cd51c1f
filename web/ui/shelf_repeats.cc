/*
 * Compares each shelf with the earlier ones that were kept, and marks it when its titles begin one
 * of them.
 */
#include "web/ui/shelf_repeats.h"

#include <algorithm>

namespace quor::web {

std::vector<bool> shelf_repeats(const std::vector<ShelfIds>& shelves) {
  std::vector<bool> out(shelves.size(), false);
  for (std::size_t later = 0; later < shelves.size(); ++later) {
    const ShelfIds& ids = shelves[later];
    if (ids.empty()) continue;
    for (std::size_t earlier = 0; earlier < later && !out[later]; ++earlier) {
      const ShelfIds& kept = shelves[earlier];
      // The size test must come first: std::equal reads ids.size() entries from kept.
      out[later] = !out[earlier] && kept.size() >= ids.size() && std::equal(ids.begin(), ids.end(), kept.begin());
    }
  }
  return out;
}

}  // namespace quor::web
