// GET /: the home page drawn from the API's home model; "format=json" answers the model
// as the API gave it.
#include "web/core/quor.h"
#include "web/ui/home_page.h"
#include "web/ui/page.h"
#include "web/ui/ui.h"
#include "web/ui/watchlist_button.h"

using namespace quor::web;

int main() {
  quor_win_binary_stdio();
  quor_require_login();
  quor_api_result api;
  const std::string path = "/home?cap=" + std::to_string(QUOR_HOME_CAP);
  const bool answered = quor_api_get_full(path, api);
  if (quor_wants_json()) quor_out_json_passthrough(quor_http_resp{answered ? api.status : 0, api.body});
  if (!answered) quor_error_page(502, "The DRAVE+ API did not answer.");
  if (api.status != 200 || !api.doc)
    quor_error_page(502, "The DRAVE+ API could not give the home page (HTTP " + std::to_string(api.status) + ").");
  quor::web::quor_watchlist_load();
  sbuf sb;
  quor_home_page(sb, api.doc->root());
  quor_page_emit(&sb);
}
