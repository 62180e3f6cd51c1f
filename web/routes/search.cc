// GET /search?q=&page=: the titles matching a query, page by page; without q the search
// field alone, focused. "format=json" answers the API's model. The page is kept while the
// model is unchanged.
#include "web/core/quor.h"
#include "web/ui/grid.h"
#include "web/ui/model_page.h"
#include "web/ui/page.h"
#include "web/ui/search_page.h"

using namespace quor::web;

int main() {
  quor_allow_methods("GET, HEAD");
  quor_require_login();
  const std::string query = quor_query("q").value_or("");
  const std::int64_t page = quor_page_param(quor_query("page").value_or(""));
  quor_kept_model_page(
      search_api_path(query, page), "the search results",
      [&](sbuf& sb, const quor::json::Value& model) { quor_search_page(sb, query.empty() ? nullptr : &model, query); });
}
