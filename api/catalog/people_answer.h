// The /person answer: the person model for an id or a name, with one page of the
// filmography as cards. An unresolved person or a record the catalogue does not have is
// 404; an upstream failure 502 (both as the error envelope).
#pragma once

#include <string_view>

#include "api/catalog/model_answer.h"

namespace quor::api {

using PersonAnswer = ModelAnswer;

// How long a caller may reuse a person model without asking again (then with its tag).
inline constexpr long long PP_CLIENT_MAX_AGE = 30;

PersonAnswer pp_answer(std::string_view person, int page);

}  // namespace quor::api
