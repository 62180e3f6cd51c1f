// A browse view of one home shelf ("See All" of a curated list or genre row): the whole
// id list of the home page row with that shelf id, read from the shared raw home page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace quor::api {

struct HomeRowList {
  bool found = false;
  std::string id, group, title;
  std::vector<std::string> ids;  // the row's distinct title ids, in its order
};

// The row of a parsed home page whose shelf id is `row_id`.
HomeRowList pl_row_from_page(const quor::json::Value& page, std::string_view row_id);

}  // namespace quor::api
