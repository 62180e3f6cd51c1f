// The API model behind a catalogue page. "format=json" answers the API's own answer (status
// and body) at once; a request the API refused (4xx) becomes the error page with the API's
// message and status; no answer or an unusable one becomes the 502 error page. Otherwise
// the parsed model, an object, comes back.
#pragma once

#include <string_view>

#include "common/json.h"
#include "web/core/api_client.h"

namespace quor::web {

const quor::json::Value& page_model(std::string_view api_path, quor_api_result& api, std::string_view what);

}  // namespace quor::web
