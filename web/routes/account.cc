// GET /account: the signed-in DRAVE+ account with its profiles, continue watching and
// watchlist for the visitor's profile; "format=json" answers the API's account model. A
// server without a DRAVE+ identity gets a page that says how to sign in.
#include "web/core/post_guard.h"
#include "web/core/quor.h"
#include "web/ui/account_page.h"
#include "web/ui/jread.h"
#include "web/ui/page.h"
#include "web/ui/ui.h"

using namespace quor::web;

namespace {

// The "items" of an API list answer, or null when the call failed.
const quor::json::Value* items_of(const quor_api_result& api) {
  if (api.status != 200 || !api.doc) return nullptr;
  return quor::json::get(api.doc->root(), "items");
}

}  // namespace

int main() {
  quor_allow_methods("GET, HEAD");
  quor_require_login();
  quor_api_result account;
  const bool answered = quor_api_get_full("/account", account);
  if (quor_wants_json()) quor_out_json_passthrough(quor_http_resp{answered ? account.status : 0, account.body});
  if (!answered) quor_error_page(502, quor_unavailable_text("your account"));
  if (account.status == 401 || account.status == 404) {
    sbuf sb;
    quor_account_signed_out_page(sb, account.status == 404);
    quor_page_emit(&sb);
  }
  if (account.status != 200 || !account.doc) quor_error_page(502, quor_unavailable_text("your account"));

  quor_api_result continued, watchlist;
  quor_api_get_full("/continue", continued);
  quor_api_get_full("/watchlist", watchlist);
  AccountPage page;
  page.account = &account.doc->root();
  page.continued = items_of(continued);
  page.watchlist = items_of(watchlist);
  page.profile = jread_int(quor::json::get_present(account.doc->root(), "profile"));
  sbuf sb;
  quor_account_page(sb, page);
  quor_page_emit(&sb);
}
