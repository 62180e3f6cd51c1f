// Upstream members that come under two spellings ("imDbId" or "IMDbId", "Title" or
// "title"): the member is read under the first name and, only where that is missing or
// JSON null, under the second; an empty name is not looked up. Each reader fixes which
// name comes first. The catalogue and the user features (api/user/util) read through it.
#pragma once

#include <optional>
#include <string_view>

#include "common/json.h"

namespace quor::api {

// The member, or null (also when `obj` is not an object).
const quor::json::Value* two_names(const quor::json::Value& obj, std::string_view first, std::string_view second);
// The member's text when it is a string.
std::optional<std::string_view> two_names_text(const quor::json::Value& obj, std::string_view first,
                                               std::string_view second);
// A yes/no member: true for boolean true or a non-zero number.
bool two_names_flag(const quor::json::Value& obj, std::string_view first, std::string_view second);

}  // namespace quor::api
