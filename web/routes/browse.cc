// GET /browse?kind=&list=&page= (or ?row=<home shelf>&page=): the catalogue by kind and
// playlist, one page of posters at a time, sorted and filtered by sort=, type=, genre=,
// from=, to= and min=; "format=json" answers the API's model. The page is kept while the
// model is unchanged.
#include "web/core/quor.h"
#include "web/ui/browse_page.h"
#include "web/ui/grid.h"
#include "web/ui/model_page.h"
#include "web/ui/page.h"

using namespace quor::web;

int main() {
  quor_allow_methods("GET, HEAD");
  quor_require_login();
  BrowseQuery q;
  if (auto kind = quor_query("kind"); kind && !kind->empty()) q.kind = *kind;
  q.list = quor_query("list").value_or("");
  q.row = quor_query("row").value_or("");
  q.page = quor_page_param(quor_query("page").value_or(""));
  q.filters = quor::browse_filters_read(quor_query);
  quor_kept_model_page(browse_api_path(q), "this list",
                       [&](sbuf& sb, const quor::json::Value& model) { quor_browse_page(sb, model, q); });
}
