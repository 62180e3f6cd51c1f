// POST /prewarm (id, s, e): asks the API to fetch and cache what playing the title needs
// (the file list, link and probe of the episode /watch would play) for the visitor's
// profile, so that Play starts at once. The title page's script sends it in the background
// when a visitor opens a playable title. Same-site POST only; answers the API's JSON.
#include "common/text_codec.h"
#include "web/core/form.h"
#include "web/core/post_guard.h"
#include "web/core/quor.h"

using namespace quor::web;

int main() {
  const std::string body = quor_signed_in_form_post();
  std::string path = "/prewarm?id=" + percent_encode(quor_form_field(body, "id").value_or(""));
  for (const char* name : {"s", "e"}) {
    if (const auto value = quor_form_field(body, name); value && !value->empty())
      path += std::string("&") + name + "=" + percent_encode(*value);
  }
  quor_api_result api;
  const bool answered = quor_api_get_full(path, api);
  quor_out_json_passthrough(quor_http_resp{answered ? api.status : 0, api.body});
}
