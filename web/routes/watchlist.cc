// POST /watchlist (id, action add|remove, back): adds a title to the visitor's watchlist or
// takes it off, then goes back to the page the form was on; the page script gets the
// API's JSON answer instead. Same-site POST only.
#include "web/core/form.h"
#include "web/core/model_cache.h"
#include "web/core/post_guard.h"
#include "web/core/quor.h"
#include "web/ui/forms.h"
#include "web/ui/ui.h"
#include "web/ui/watchlist_button.h"
#include "common/text_codec.h"

using namespace quor::web;

int main() {
  const std::string body = quor_signed_in_form_post();
  const std::string id = quor_form_field(body, "id").value_or("");
  const std::string action = quor_form_field(body, "action").value_or("add") == "remove" ? "remove" : "add";
  quor_api_result api;
  const bool answered = quor_api_post_full("/watchlist?action=" + action + "&id=" + percent_encode(id), "", api);
  if (answered && api.status == 200) quor_forget_kept_model(quor_watchlist_ids_path());
  quor_form_api_answer(answered, api, body, "the watchlist", "/");
}
