// A catalogue page drawn from one API model. "format=json" answers the API's own answer
// (status and body) at once; a request the API refused (4xx) becomes the error page with the
// API's message and status; no answer or an unusable one becomes the 502 error page.
#pragma once

#include <functional>
#include <string_view>

#include "common/json.h"
#include "common/sbuf.h"
#include "web/core/api_client.h"

namespace quor::web {

// A page drawn from one API model alone, kept like the home page: while the web's kept
// copy of the model is unchanged (the API's tag), the page kept for this request is sent
// again (or 304) without the model being read; otherwise `draw` fills the page's shell from
// the model (an object) and the page is kept and sent. A model without a tag
// is drawn every time. Ends the process.
[[noreturn]] void quor_kept_model_page(std::string_view api_path, std::string_view what,
                                       const std::function<void(sbuf&, const quor::json::Value&)>& draw);

}  // namespace quor::web
