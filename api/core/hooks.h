// Extension points of the API route library: declarations whose definitions live in the
// module that provides the behaviour. There are no weak defaults: a route that calls one
// links its one definition.
#pragma once

#include <optional>
#include <string_view>

#include "common/json.h"

namespace quor::api {

// The continue-watching shelf that the home route adds to the home model: a JSON array
// created in `doc` (none without a document). The user features (api/user/continue.cc)
// define it.
std::optional<quor::json::Value> quor_home_continue(quor::json::Doc* doc, std::string_view user_id, int profile);

// Start-up step every route runs before its work. Standard input and output are already
// byte-exact on this platform, so there is nothing to switch.
void quor_win_binary_stdio();

}  // namespace quor::api
