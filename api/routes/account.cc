// GET /account?profile=P: the signed-in user's identity, active memberships and profiles.
// 401 without a signed-in user, 404 when the service does not know the account.
#include "api/user/account.h"
#include "api/core/auth.h"
#include "api/core/quor_core.h"
#include "api/user/util.h"

using namespace quor::api;

int main() {
  quor_require_auth();
  ua_account account;
  const UaLoad load = ua_load(account);
  if (load.code == -1) quor_json_err(401, "no_user", load.message);
  if (load.code == -3) quor_json_err(404, "not_found", load.message);
  if (!load.ok()) quor_json_err(502, "upstream", load.message);

  quor::json::Doc doc;
  auto& root = doc.set_object();
  quor::json::add(root, "ok", quor::json::Value(true), doc.alloc());
  quor::json::add(root, "name", quor_display_name(), doc.alloc());
  quor::json::add(root, "profile", quor::json::Value(u_profile()), doc.alloc());
  ua_to_json(doc, root, account);
  quor::json::add(root, "from_cache", quor::json::Value(load.from_cache), doc.alloc());
  // The web asks for it on every page (the user chip): it keeps its copy for a few seconds.
  quor_json_ok_validated(doc, "a", 5);
}
