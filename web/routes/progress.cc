// POST /progress (id, s, e, position, duration, size): the player's position, passed on to
// the API's /progress for the visitor's profile. The player sends it every 15 seconds, on
// pause and seek, and with sendBeacon when the page is left. Same-site POST only; answers
// the API's JSON.
#include "common/text_codec.h"
#include "web/core/form.h"
#include "web/core/model_cache.h"
#include "web/core/post_guard.h"
#include "web/core/quor.h"
#include "web/ui/watched_marks.h"

using namespace quor::web;

int main() {
  const std::string body = quor_signed_in_form_post();
  const std::string id = percent_encode(quor_form_field(body, "id").value_or(""));
  std::string path = quor_title_places_path(id);
  for (const char* name : {"s", "e", "position", "duration", "size"}) {
    if (const auto value = quor_form_field(body, name); value && !value->empty())
      path += std::string("&") + name + "=" + percent_encode(*value);
  }
  quor_api_result api;
  const bool answered = quor_api_post_full(path, "", api);
  if (answered && api.status == 200) quor_forget_place_models(id);
  quor_out_json_passthrough(quor_http_resp{answered ? api.status : 0, api.body});
}
