// GET /suggest?q=: the suggestions for what a visitor is typing in a search field, as an
// HTML fragment of list options (empty for an empty query or when the API has none).
#include "web/core/quor.h"
#include "web/ui/suggest_list.h"

using namespace quor::web;

int main() {
  quor_allow_methods("GET, HEAD");
  quor_require_login();
  const std::string query = quor_query("q").value_or("");
  sbuf sb;
  if (query.find_first_not_of(" \t\r\n") != std::string::npos) {
    quor_api_result api;
    if (quor_api_get_full(suggest_api_path(query), api) && api.status == 200) {
      if (!api.doc) api.doc = quor::json::Doc::parse(api.body);
      if (api.doc) quor_suggest_list(sb, &api.doc->root());
    }
  }
  out_header("Cache-Control: no-store");
  out_body("text/html; charset=utf-8", sb.view());
}
