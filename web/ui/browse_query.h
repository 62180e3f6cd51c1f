// What a browse view is (a kind's playlist or a home shelf, its page, sort and filters) and
// the two addresses made from it: the API's "/playlists" path and the page's own link. The
// browse page and its sort links and filter form both build on it.
#pragma once

#include <cstdint>
#include <string>

#include "common/browse_filters.h"

namespace quor::web {

// What the visitor asked for, as it goes back into links.
struct BrowseQuery {
  std::string kind = "movies";
  std::string list;  // "" for the kind's default playlist
  std::string row;   // a home shelf id instead of a playlist
  std::int64_t page = 1;
  quor::BrowseFilters filters;  // sort and filters, kept by every link of the view
};

// "/playlists?..." for the API.
std::string browse_api_path(const BrowseQuery& q);
// The page link of the same view at `page` (under the site prefix).
std::string browse_href(const BrowseQuery& q, std::int64_t page);

}  // namespace quor::web
