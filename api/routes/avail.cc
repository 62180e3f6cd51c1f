// GET /avail: the availability sets, which titles are on DRAVE+ and on the high-speed server.
// An upstream failure answers 502, unless sets from an older fetch exist: those are
// answered, marked "stale".
#include "api/catalog/avail.h"
#include "api/core/auth.h"
#include "api/core/quor_core.h"

using namespace quor::api;

int main() {
  quor_require_auth();
  avail_sets sets;
  avail_load(&sets);
  if (!sets.failure.empty()) quor_json_err(502, "upstream", sets.failure);
  quor::json::Doc doc;
  auto& root = doc.set_object();
  root.AddMember("ok", true, doc.alloc());
  avail_to_json(&sets, doc, root);
  if (sets.stale) root.AddMember("stale", true, doc.alloc());
  quor_json_ok(doc);
}
