// The browse page: the catalogue by kind (Movies, Series, Originals) as tabs, the kind's
// playlists as a scrollable row of chips, one page of the chosen playlist as a poster
// grid with a pager, and the API's warning when the rating sort was unavailable. The same
// page shows the whole list of one home shelf ("See All"), with All / Movies / Series tabs.
// Sort links and a filter form (browse_refine.h) refine either view.
#pragma once

#include "common/json.h"
#include "common/sbuf.h"
#include "web/ui/browse_query.h"

namespace quor::web {

void quor_browse_page(sbuf& sb, const quor::json::Value& model, const BrowseQuery& q);

}  // namespace quor::web
