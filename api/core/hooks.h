// Extension points of the API route library: the start-up step of every route, and the
// continue-watching shelf that the user modules provide to the home route.
#pragma once

#include <optional>
#include <string_view>

#include "api/core/json.h"

namespace quor::api {

// The continue-watching shelf that the home route adds to the home model: a JSON array
// created in `doc`. The default is an empty array (none without a document).
std::optional<quor::json::Value> quor_home_continue(quor::json::Doc* doc, std::string_view user_id, int profile);

// Start-up step every route runs before its work. Standard input and output are already
// byte-exact on this platform, so there is nothing to switch.
void quor_win_binary_stdio();

}  // namespace quor::api
