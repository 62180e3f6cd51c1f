// GET /person?id=&page=: one person (IMDb id, catalogue id or name) with a page of their
// filmography; "format=json" answers the API's model.
#include "web/core/quor.h"
#include "web/ui/grid.h"
#include "web/ui/model_page.h"
#include "web/ui/page.h"
#include "web/ui/person_page.h"
#include "web/ui/ui.h"

using namespace quor::web;

int main() {
  quor_win_binary_stdio();
  quor_require_login();
  const std::string id = quor_query("id").value_or("");
  if (id.empty()) quor_error_page(404, "No person was named.");
  const std::int64_t page = quor_page_param(quor_query("page").value_or(""));
  quor_api_result api;
  const quor::json::Value& model = page_model(person_api_path(id, page), api, "this person");
  sbuf sb;
  quor_person_page(sb, model, id);
  quor_page_emit(&sb);
}
