// POST /continue (id, s, e, back): takes a title or episode off the visitor's continue
// watching, then goes back; the page script gets JSON. Same-site POST only.
#include "common/text_codec.h"
#include "web/core/form.h"
#include "web/core/model_cache.h"
#include "web/core/post_guard.h"
#include "web/core/quor.h"
#include "web/ui/forms.h"
#include "web/ui/ui.h"
#include "web/ui/watched_marks.h"

using namespace quor::web;

int main() {
  const std::string body = quor_signed_in_form_post();
  const auto field = [&](std::string_view name) { return percent_encode(quor_form_field(body, name).value_or("")); };
  quor_api_result api;
  const std::string path = "/continue?action=remove&id=" + field("id") + "&s=" + field("s") + "&e=" + field("e");
  const bool answered = quor_api_post_full(path, "", api);
  if (answered && api.status == 200) quor_forget_place_models(field("id"));
  quor_form_api_answer(answered, api, body, "continue watching", "/account");
}
