// The request's query as the route server hands it over, for the API's and the web's
// query readers: REQUEST_URI, QUERY_STRING and DVQ_QS_IS_RAW decide whether the text is
// percent-decoded here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The value of the first parameter called `name` ("" for a bare name), or none when absent.
std::optional<std::string> request_query_param(std::string_view name);
