// The browse page: the catalogue by kind (Movies, Series, Originals) as tabs, the kind's
// playlists as a scrollable row of chips, one page of the chosen playlist as a poster
// grid with a pager, and the API's warning when the rating sort was unavailable. The same
// page shows the whole list of one home shelf ("See All"), with All / Movies / Series tabs.
// Sort links and a filter form (browse_refine.h) refine either view.
#pragma once

#include <cstdint>
#include <string>

#include "common/browse_filters.h"
#include "common/json.h"
#include "common/sbuf.h"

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

void quor_browse_page(sbuf& sb, const quor::json::Value& model, const BrowseQuery& q);

}  // namespace quor::web
