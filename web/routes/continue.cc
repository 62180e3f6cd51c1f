// POST /continue (id, s, e, back): takes a title or episode off the visitor's continue
// watching, then goes back; the page script gets JSON. Same-site POST only.
#include "web/core/form.h"
#include "web/core/model_cache.h"
#include "web/core/post_guard.h"
#include "web/core/quor.h"
#include "web/ui/home_page.h"
#include "web/ui/forms.h"
#include "web/ui/ui.h"

using namespace quor::web;

int main() {
  quor_win_binary_stdio();
  quor_require_login();
  quor_require_same_site_post();
  const std::string body = quor_form_body();
  const auto field = [&](std::string_view name) { return quor_url_encode(quor_form_field(body, name).value_or("")); };
  quor_api_result api;
  const std::string path = "/continue?action=remove&id=" + field("id") + "&s=" + field("s") + "&e=" + field("e");
  const bool answered = quor_api_post_full(path, "", api);
  if (answered && api.status == 200) quor_forget_kept_model(quor_home_model_path());  // its continue shelf changed
  if (quor_wants_script_answer()) quor_out_json_passthrough(quor_http_resp{answered ? api.status : 0, api.body});
  if (!answered || api.status != 200) quor_form_failed(answered, api.status, "continue watching");
  out_redirect(quor_link(quor_back_checked(quor_form_field(body, "back").value_or("/account"))));
}
