/*
 * Builds API paths from the browser's own query and relays the API's reply, with a cache header
 * only on status 200.
 */
#include "web/core/api_file.h"

#include "common/text_codec.h"
#include "web/core/api_client.h"
#include "web/core/out.h"
#include "web/core/query.h"

namespace quor::web {

std::string quor_query_passed(std::string path, std::initializer_list<const char*> names) {
  // Each pair starts with "&", so path must already hold a "?"; names the request lacks are
  // skipped.
  for (const char* name : names)
    if (const auto value = quor_query(name)) path += std::string("&") + name + "=" + percent_encode(*value);
  return path;
}

void quor_out_api_file(std::string_view path, std::string_view type) {
  quor_api_result api;
  if (!quor_api_get_full(path, api) || api.status != 200)
    quor_out_json_passthrough(quor_http_resp{api.status, api.body});
  out_header("Cache-Control: private, max-age=3600");
  out_body(type, api.body);
}

}  // namespace quor::web
