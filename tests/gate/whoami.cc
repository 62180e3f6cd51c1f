// A protected API route for the gate test: the gate first, then who the caller is.
#include "api/core/auth.h"
#include "api/core/quor_core.h"

using namespace quor::api;

int main() {
  quor_require_auth();
  quor::json::Doc doc;
  auto& root = doc.set_object();
  root.AddMember("ok", true, doc.alloc());
  quor::json::add(root, "mode", quor_auth_mode_name(), doc.alloc());
  quor::json::add(root, "user", quor_user_id(), doc.alloc());
  quor::json::add(root, "name", quor_display_name(), doc.alloc());
  quor_json_ok(doc);
}
