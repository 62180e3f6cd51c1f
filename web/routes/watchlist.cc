// GET /watchlist?sort=added|title: the My List page, every title on the visitor's
// watchlist ("format=json": the API's watchlist answer).
// POST /watchlist (id, action add|remove, back): adds a title to the visitor's watchlist or
// takes it off, then goes back to the page the form was on; the page script gets the
// API's JSON answer instead. Same-site POST only.
#include "common/text_codec.h"
#include "web/core/form.h"
#include "web/core/model_cache.h"
#include "web/core/post_guard.h"
#include "web/core/quor.h"
#include "web/ui/forms.h"
#include "web/ui/home_model.h"
#include "web/ui/mylist_page.h"
#include "web/ui/page.h"
#include "web/ui/ui.h"
#include "web/ui/watchlist_button.h"

using namespace quor::web;

namespace {

[[noreturn]] void my_list_page() {
  quor_require_login();
  quor_api_result api;
  const bool answered = quor_api_get_full("/watchlist", api);
  if (quor_wants_json()) quor_out_json_passthrough(quor_http_resp{answered ? api.status : 0, api.body});
  const quor::json::Value* items =
      answered && api.status == 200 && api.doc ? quor::json::get(api.doc->root(), "items") : nullptr;
  sbuf sb;
  quor_mylist_page(sb, items, mylist_sort_param(quor_query("sort").value_or("")));
  quor_page_emit(&sb);
}

}  // namespace

int main() {
  quor_allow_methods("GET, HEAD, POST");
  if (const auto method = quor_request_method(); method == "GET" || method == "HEAD") my_list_page();
  const std::string body = quor_signed_in_form_post();
  const std::string id = quor_form_field(body, "id").value_or("");
  const std::string action = quor_form_field(body, "action").value_or("add") == "remove" ? "remove" : "add";
  quor_api_result api;
  const bool answered = quor_api_post_full("/watchlist?action=" + action + "&id=" + percent_encode(id), "", api);
  if (answered && api.status == 200) {
    // Both kept models hold the list: the ids behind the toggles and home's My List shelf.
    quor_forget_kept_model(quor_watchlist_ids_path());
    quor_forget_kept_model(quor_home_model_path());
  }
  quor_form_api_answer(answered, api, body, "the watchlist", "/");
}
