// The web's copy of the last model an API path gave this visitor, kept in the cache
// directory ("<QUOR_CACHE_DIR>/web-models/"), keyed by the path with its query, the profile
// and the visitor's credential. While the API's max-age lasts the copy is used without
// asking; after that it is revalidated with If-None-Match, so an unchanged model costs a
// 304 instead of moving the whole document again.
#pragma once

#include <string>
#include <string_view>

#include "web/core/api_client.h"

namespace quor::web {

// Like quor_api_get_full for a GET; `etag` receives the model's tag (empty when the API
// gave none). True when an answer (the API's or the kept copy) is in `result`.
bool quor_api_get_revalidated(std::string_view path, quor_api_result& result, std::string& etag);

}  // namespace quor::web
