#include "web/ui/model_page.h"

#include "web/core/out.h"
#include "web/core/query.h"
#include "web/ui/ui.h"

namespace quor::web {

const quor::json::Value& page_model(std::string_view api_path, quor_api_result& api, std::string_view what) {
  const bool answered = quor_api_get_full(api_path, api);
  if (quor_wants_json()) quor_out_json_passthrough(quor_http_resp{answered ? api.status : 0, api.body});
  if (!answered) quor_error_page(502, "The DRAVE+ API did not answer.");
  const bool object = api.doc && api.doc->root().IsObject();
  if (api.status >= 400 && api.status < 500) {
    const auto message = object ? jget_str(api.doc->root(), "message") : std::nullopt;
    quor_error_page(api.status, message.value_or("The DRAVE+ API refused the request."));
  }
  if (api.status != 200 || !object)
    quor_error_page(502, "The DRAVE+ API could not give " + std::string(what) + " (HTTP " +
                             std::to_string(api.status) + ").");
  return api.doc->root();
}

}  // namespace quor::web
