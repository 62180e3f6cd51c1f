// GET /specimen: every component on one page, drawn from the API's home model (or from
// the file named by QUOR_SPECIMEN_SOURCE); "format=json" describes the design system.
#include <fstream>
#include <iterator>

#include "web/core/quor.h"
#include "web/ui/page.h"
#include "web/ui/specimen.h"

using namespace quor::web;

namespace {

std::optional<quor::json::Doc> model_from_source() {
  const std::string path = quor_config("QUOR_SPECIMEN_SOURCE", "");
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.empty()) return std::nullopt;
  return quor::json::Doc::parse(text);
}

}  // namespace

int main() {
  quor_allow_methods("GET, HEAD");
  if (quor_wants_json()) out_json_raw(200, specimen_json());
  sbuf sb;
  if (auto model = model_from_source()) {
    specimen_page(sb, model->root());
    quor_page_emit(&sb);
  }
  quor_api_result api;
  const bool answered = quor_api_get_full("/home?cap=12", api);
  if (answered && api.doc)
    specimen_page(sb, api.doc->root());
  else
    specimen_missing_page(sb, answered, api.status);
  quor_page_emit(&sb);
}
