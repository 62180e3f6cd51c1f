// GET /home?cap=N&profile=P: the home model for the web front's home page, with the
// visitor's continue-watching shelf and their watchlist ("watchlist", newest first, only
// when it holds titles). A stale model is answered at once and rebuilt behind
// the answer; a model that cannot be built answers 502, unless an old one is kept: that is
// answered, marked "stale". The answer carries an ETag and a short private max-age; a
// caller that names the tag in If-None-Match gets 304.
#include "api/catalog/home.h"
#include "api/catalog/home_answer.h"
#include "api/catalog/home_refresh.h"
#include "api/core/auth.h"
#include "api/core/quor_core.h"
#include "api/user/continue.h"
#include "api/user/util.h"
#include "api/user/watchlist.h"
#include "common/etag.h"

#include <string>

using namespace quor::api;

int main() {
  quor_require_auth();
  const int profile = quor::api::u_profile();
  const int cap = quor_query_int("cap", 0);

  HomeModelText model = home_model_text(profile, cap);
  if (!model.ok()) quor_json_err(502, "upstream", model.message);
  quor::json::Doc doc;
  const auto shelf = quor_home_continue(&doc, quor_user_id(), profile);
  const auto listed = uw_watchlist_shelf(doc, quor_user_id(), profile, UW_HOME_SHELF_MAX);
  // An empty watchlist is no member: the page draws no shelf for it.
  const std::string listed_text = listed && !listed->Empty() ? quor::json::write(*listed).value_or("") : std::string();
  HomeAnswer answer =
      home_with_continue(model.text(), shelf ? quor::json::write(*shelf) : std::string("[]"), listed_text);
  if (model.status.stale) home_mark_stale(answer);
  const HomeValidator validator = home_validator(model.text(), profile, cap, answer, model.status.fresh_for);
  if (model.status.stale) home_refresh_detached(profile, cap);
  if (quor_request_etag_matches(validator.etag)) home_send_not_modified_and_exit(validator);
  home_send_and_exit(answer, validator);
}
