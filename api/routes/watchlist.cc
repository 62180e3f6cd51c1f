// GET /watchlist?profile=P: the profile's watchlist as cards, newest first, each with
// "added"; with fields=ids only their ids, without the cards' details, under an ETag and a
// short private max-age (If-None-Match with that tag gets 304). POST /watchlist?id=tt..
// adds a title; DELETE /watchlist?id=tt.. (or POST with action=remove) removes it. Changes
// answer {"ok":true,"id":..,"profile":P,"on":bool}.
#include "api/user/watchlist.h"
#include "api/core/auth.h"
#include "api/core/quor_core.h"
#include "api/user/route_input.h"
#include "api/user/util.h"

using namespace quor::api;

int main() {
  const auto [method, user, profile] = u_route_begin("GET POST DELETE");
  quor::json::Doc doc;
  auto& root = u_answer_begin(doc, profile);

  if (method != "GET") {
    const std::string action = method == "DELETE" ? "remove" : quor_query("action", 16).value_or("");
    if (!action.empty() && action != "add" && action != "remove")
      quor_json_err(400, "bad_request", "action must be add or remove");
    const std::string id = u_require_title();
    const bool add = action != "remove";
    const bool done = add ? uw_watchlist_add(user, profile, id) : uw_watchlist_remove(user, profile, id);
    if (!done) quor_json_err(502, "upstream", "the store did not change the watchlist");
    quor::json::add(root, "id", id, doc.alloc());
    quor::json::add(root, "on", quor::json::Value(add), doc.alloc());
    quor_json_ok(doc);
  }

  uw_watchlist table;
  if (!uw_watchlist_load(user, profile, table)) quor_json_err(502, "upstream", "the store did not list the watchlist");
  uw_watchlist_sort(table);
  if (quor_query("fields", 16) == "ids") {
    quor::json::Value ids(rapidjson::kArrayType);
    for (const uw_watchlist_item& item : table.items) ids.PushBack(doc.str(item.imdb), doc.alloc());
    quor::json::add(root, "ids", std::move(ids), doc.alloc());
    quor_json_ok_validated(doc, "w", UW_WATCHLIST_CLIENT_MAX_AGE);
  }
  quor::json::add(root, "items", uw_watchlist_cards(doc, table), doc.alloc());
  quor_json_ok(doc);
}
