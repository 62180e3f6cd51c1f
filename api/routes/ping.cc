// GET /api/ping: liveness probe of the launcher's status command. No access gate.
#include "api/core/quor_core.h"
#include "common/version.h"

using namespace quor::api;

int main() {
  quor::json::Doc doc;
  auto& root = doc.set_object();
  root.AddMember("ok", true, doc.alloc());
  quor::json::add(root, "service", "dravel-quor-api", doc.alloc());
  quor::json::add(root, "version", QUOR_VERSION, doc.alloc());
  quor::json::add(root, "time", quor_iso_now(), doc.alloc());
  quor_json_ok(doc);
}
