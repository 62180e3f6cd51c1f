// GET /: the home page drawn from the API's home model; "format=json" answers the model
// as the API gave it. The model is the web's kept copy while the API says it is fresh,
// else revalidated; the page carries an ETag, a reload of an unchanged page gets 304, and
// an unchanged page is sent as it was kept rather than drawn again.
#include "web/core/model_cache.h"
#include "web/core/quor.h"
#include "web/ui/home_page.h"
#include "web/ui/page.h"
#include "web/ui/page_tag.h"
#include "web/ui/ui.h"
#include "web/ui/watchlist_button.h"

using namespace quor::web;

int main() {
  quor_win_binary_stdio();
  quor_require_login();
  quor_api_result api;
  KeptModelInfo kept;
  const bool answered = quor_api_get_revalidated(quor_home_model_path(), api, kept);
  if (quor_wants_json()) quor_out_json_passthrough(quor_http_resp{answered ? api.status : 0, api.body});
  if (!answered) quor_error_page(502, "The DRAVE+ API did not answer.");
  if (api.status != 200)
    quor_error_page(502, "The DRAVE+ API could not give the home page (HTTP " + std::to_string(api.status) + ").");
  quor::web::quor_watchlist_load();
  const std::string page_tag =
      kept.etag.empty() ? std::string() : quor_page_etag(kept.etag + "|" + quor_watchlist_signature());
  if (!page_tag.empty()) {
    quor_page_not_modified_if_matches(page_tag);
    if (const auto html = quor_kept_page(kept.slot, page_tag)) quor_page_emit_tagged(*html, page_tag);
  }
  api.doc = quor::json::Doc::parse(api.body);
  if (!api.doc) {
    if (!kept.slot.empty()) quor_forget_kept(kept.slot);
    quor_error_page(502, "The DRAVE+ API could not give the home page (HTTP 200).");
  }
  sbuf sb;
  quor_home_page(sb, api.doc->root());
  if (page_tag.empty()) quor_page_emit(&sb);
  quor_keep_page(kept.slot, page_tag, sb.view());
  quor_page_emit_tagged(sb.view(), page_tag);
}
