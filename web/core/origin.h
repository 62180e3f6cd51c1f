// Requests that change state (sign-in, sign-out and the web's other forms) must come from
// this site: a page elsewhere must not be able to post them in the visitor's name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quor::web {

// Whether the request's Origin header (or, without one, its Referer) names this site's
// origin (quor_origin). A request carrying neither comes from no browser page and passes.
bool quor_same_origin();
// The whole 403 answer for a request that another site sent; none when it is ours.
std::optional<std::string> quor_foreign_origin_refusal();
// Whether the request is a POST.
bool quor_is_post();

}  // namespace quor::web
