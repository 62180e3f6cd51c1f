#include "api/catalog/playlists_row.h"

#include <unordered_set>

#include "api/catalog/home_rows.h"
#include "api/catalog/title_ids.h"

namespace quor::api {

namespace {
// Every row of the page, not only those the home page has room for.
constexpr int ALL_ROWS = 100000;
}  // namespace

HomeRowList pl_row_from_page(const quor::json::Value& page, std::string_view row_id) {
  HomeRowList out;
  const HomeRows rows = home_rows_from_page(page, ALL_ROWS, ALL_ROWS);
  for (const home_row& row : rows.rows) {
    if (row.id != row_id) continue;
    out.found = true;
    out.id = row.id;
    out.group = row.group;
    out.title = row.title;
    std::unordered_set<std::string> seen;
    title_ids_each(row.ids, [&](const std::string& id) {
      if (seen.insert(id).second) out.ids.push_back(id);
      return true;
    });
    break;
  }
  return out;
}

}  // namespace quor::api
