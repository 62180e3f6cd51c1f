// GET /subtitle?id=tt…[&s=S&e=E][&v=VERSION]&track=N: a subtitle track of the file the
// player plays directly, as WebVTT, for the player's <track> elements (the API reads it
// from the file once and keeps it). The API's error answer otherwise.
#include "common/text_codec.h"
#include "web/core/out.h"
#include "web/core/quor.h"

using namespace quor::web;

int main() {
  quor_allow_methods("GET, HEAD");
  quor_require_login();
  std::string path = "/subtitle?id=" + percent_encode(quor_query("id").value_or(""));
  for (const char* name : {"s", "e", "v", "track"})
    if (const auto value = quor_query(name)) path += std::string("&") + name + "=" + percent_encode(*value);
  quor_api_result api;
  if (!quor_api_get_full(path, api) || api.status != 200)
    quor_out_json_passthrough(quor_http_resp{api.status, api.body});
  out_header("Cache-Control: private, max-age=3600");
  out_body("text/vtt; charset=utf-8", api.body);
}
