// The request's query parameters as a web route reads them, and the page switches they
// carry ("format=json", bare pages).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quor::web {

// The value of parameter `name` (first match; "" for a name without "="), or none.
// REQUEST_URI, QUERY_STRING and DVQ_QS_IS_RAW decide whether the text is percent-decoded.
std::optional<std::string> dvq_get(std::string_view name);
// dvq_get cut to 511 bytes; none when absent, as the API's quor_query.
std::optional<std::string> quor_query(std::string_view name);

// "format" is exactly "json".
bool quor_wants_json();
// "header" is "0", or "embed" is "1", or "no_header" is "1".
bool quor_wants_bare();

}  // namespace quor::web
