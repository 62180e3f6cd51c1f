// GET /continue?profile=P: the whole continue-watching list of the profile (not cut to the
// home shelf's QUOR_CONTINUE_MAX), as cards with "position", "duration" (seconds) and
// "fraction", newest first.
// DELETE /continue?id=tt..&s=S&e=E (or POST with action=remove): takes that title or
// episode off the shelf.
#include "api/user/continue.h"
#include "api/core/auth.h"
#include "api/core/quor_core.h"
#include "api/user/route_input.h"
#include "api/user/util.h"

using namespace quor::api;

int main() {
  const auto [method, user, profile] = u_route_begin("GET DELETE POST");
  quor::json::Doc doc;
  auto& root = u_answer_begin(doc, profile);

  if (method != "GET") {
    if (method == "POST" && quor_query("action", 16) != "remove")
      quor_json_err(400, "bad_request", "POST /continue takes action=remove");
    const std::string id = u_require_title();
    const auto season = static_cast<int>(u_require_count("s", 100000, 0));
    const auto episode = static_cast<int>(u_require_count("e", 100000, 0));
    const int status = uc_remove(user, profile, id, season, episode);
    if (status != 200 && status != 404) quor_json_err(502, "upstream", "the store did not remove the position");
    quor::json::add(root, "id", id, doc.alloc());
    quor::json::add(root, "removed", quor::json::Value(status == 200), doc.alloc());
    quor_json_ok(doc);
  }

  uc_table table;
  if (!uc_load(user, profile, table)) quor_json_err(502, "upstream", "the store did not list the positions");
  quor::json::add(root, "items", uc_items(doc, table, 0), doc.alloc());
  quor_json_ok(doc);
}
