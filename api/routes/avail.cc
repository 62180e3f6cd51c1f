// GET /avail: the availability sets, which titles are on DRAVE+ and on the high-speed server.
#include "api/catalog/avail.h"
#include "api/core/auth.h"
#include "api/core/quor_core.h"

using namespace quor::api;

int main() {
  quor_win_binary_stdio();
  quor_require_auth();
  avail_sets sets;
  avail_load(&sets);
  quor::json::Doc doc;
  auto& root = doc.set_object();
  root.AddMember("ok", true, doc.alloc());
  avail_to_json(&sets, doc, root);
  quor_json_ok(doc);
}
