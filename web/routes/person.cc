// GET /person?id=&page=: one person (IMDb id, catalogue id or name) with a page of their
// filmography; "format=json" answers the API's model. The page is kept while the model is
// unchanged.
#include "web/core/quor.h"
#include "web/ui/grid.h"
#include "web/ui/model_page.h"
#include "web/ui/page.h"
#include "web/ui/person_page.h"
#include "web/ui/ui.h"

using namespace quor::web;

int main() {
  quor_allow_methods("GET, HEAD");
  quor_require_login();
  const std::string id = quor_query("id").value_or("");
  if (id.empty()) quor_error_page(404, "No person was named.");
  const std::int64_t page = quor_page_param(quor_query("page").value_or(""));
  quor_kept_model_page(person_api_path(id, page), "this person",
                       [&](sbuf& sb, const quor::json::Value& model) { quor_person_page(sb, model, id); });
}
