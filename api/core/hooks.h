// Extension points of the API route library. A module that provides the real behaviour
// replaces the weak default defined in hooks.cc.
#pragma once

#include <optional>
#include <string_view>

#include "api/core/json.h"

// The continue-watching shelf that the home route adds to the home model: a JSON array
// created in `doc`. The default is an empty array (none without a document).
std::optional<quor::json::Value> quor_home_continue(quor::json::Doc* doc, std::string_view user_id, int profile);

// Start-up step every route runs before its work. Standard input and output are already
// byte-exact on this platform, so there is nothing to switch.
void quor_win_binary_stdio();
