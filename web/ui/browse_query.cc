/*
 * Turns one browse view into its API path and its page link; in both, a shelf's row replaces the
 * kind and the list.
 */
#include "web/ui/browse_query.h"

#include "common/text_codec.h"
#include "web/core/links.h"

namespace quor::web {

std::string browse_api_path(const BrowseQuery& q) {
  std::string path =
      q.row.empty() ? "/playlists?kind=" + percent_encode(q.kind) : "/playlists?row=" + percent_encode(q.row);
  if (q.row.empty() && !q.list.empty()) path += "&list=" + percent_encode(q.list);
  // The filters' query text brings its own leading "&".
  return path + "&page=" + std::to_string(q.page) + q.filters.query();
}

std::string browse_href(const BrowseQuery& q, std::int64_t page) {
  std::string path = q.row.empty() ? "/browse?kind=" + percent_encode(q.kind) : "/browse?row=" + percent_encode(q.row);
  if (q.row.empty() && !q.list.empty()) path += "&list=" + percent_encode(q.list);
  path += q.filters.query();
  // Page 1 adds nothing, so both ways to it share one address.
  if (page > 1) path += "&page=" + std::to_string(page);
  return quor_link(path);
}

}  // namespace quor::web
