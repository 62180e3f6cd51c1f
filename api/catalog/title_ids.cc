/*
 * Walks comma lists and keeps id sets. The three walkers build on each other: title_items_each
 * splits, title_ids_each filters, title_ids_first counts. A set must pass through title_ids_settle
 * before title_ids_has may search it.
 */
#include "api/catalog/title_ids.h"

#include <algorithm>
#include <optional>

#include "api/core/text.h"

namespace quor::api {

void title_items_each(std::string_view text, const std::function<bool(const std::string&)>& visit) {
  std::optional<std::string_view> cursor = text;
  while (cursor) {
    const std::string item = quor_csv_next(cursor, TITLE_ID_ITEM_SIZE);
    if (!item.empty() && !visit(item)) return;
  }
}

void title_ids_each(std::string_view text, const std::function<bool(const std::string&)>& visit) {
  // An item that is no id returns true, so it is skipped without ending the walk.
  title_items_each(text, [&](const std::string& item) { return !quor_is_imdb_id(item) || visit(item); });
}

void title_ids_settle(std::vector<std::string>& ids) {
  std::sort(ids.begin(), ids.end());
  // std::unique drops only neighbouring repeats, so the sort has to come first.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

bool title_ids_has(const std::vector<std::string>& sorted_ids, std::string_view id) {
  if (id.empty()) return false;
  return std::binary_search(sorted_ids.begin(), sorted_ids.end(), id,
                            [](std::string_view a, std::string_view b) { return a < b; });
}

void title_ids_first(std::string_view text, int count, const std::function<void(const std::string&)>& visit) {
  if (count <= 0) return;
  int taken = 0;
  title_ids_each(text, [&](const std::string& id) {
    visit(id);
    // With a count of 2 the first id returns true and the second false, which stops the walk.
    return ++taken < count;
  });
}

}  // namespace quor::api
