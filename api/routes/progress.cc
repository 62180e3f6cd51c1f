// POST /progress?id=tt..&s=S&e=E&position=SEC&duration=SEC&size=BYTES&profile=P: a
// player's position. Reported as the playback session, else written as position keys.
// Numbers must be finite with 0 <= position <= duration <= one week, and s and e come
// together (an episode) or not at all (a movie); else 400. With replace=1 the place's
// positions of other files are removed once this one is stored.
// GET /progress?id=tt..&profile=P: every place of that title ("places": season, episode,
// fraction, position, duration, updated; newest first). GET /progress?profile=P: the ids
// of the profile's titles watched to the end ("watched", newest first: movies, and series
// whose every episode is watched). Both GET answers come under an ETag and a short private
// max-age, 304 to a caller that names the tag. 502 when the store fails.
#include "api/user/progress.h"
#include "api/core/auth.h"
#include "api/core/quor_core.h"
#include "api/user/continue.h"
#include "api/user/route_input.h"
#include "api/user/util.h"

using namespace quor::api;

namespace {

[[noreturn]] void answer_places() {
  const std::string& user = u_require_user();
  const int profile = u_profile();
  quor::json::Doc doc;
  auto& root = u_answer_begin(doc, profile);
  if (quor_query("id", 32).value_or("").empty()) {
    const auto ids = uc_watched_titles(user, profile);
    if (!ids) quor_json_err(502, "upstream", "the store did not list the positions");
    quor::json::add(root, "watched", uc_ids_json(doc, *ids), doc.alloc());
    quor_json_ok_validated(doc, "p", UP_WATCHED_CLIENT_MAX_AGE);
  }
  const std::string id = u_require_title();
  const auto places = uc_title_places(user, profile, id);
  if (!places) quor_json_err(502, "upstream", "the store did not list the positions");
  quor::json::add(root, "id", id, doc.alloc());
  quor::json::add(root, "places", uc_places_json(doc, *places), doc.alloc());
  quor_json_ok_validated(doc, "p", UP_WATCHED_CLIENT_MAX_AGE);
}

}  // namespace

int main() {
  quor_require_auth();
  if (u_require_method("GET POST") == "GET") answer_places();
  UpPlace place;
  place.user = u_require_user();
  place.profile = u_profile();
  place.imdb = u_require_title();
  const auto given = [](const char* name) { return !dvq_get(name).value_or("").empty(); };
  if (given("s") != given("e")) quor_json_err(400, "bad_request", "s and e must be given together");
  place.season = static_cast<int>(u_require_count("s", 100000, 0));
  place.episode = static_cast<int>(u_require_count("e", 100000, 0));
  place.size = u_require_count("size", INT64_MAX, 0);
  const auto position = u_parse_number(quor_query("position", 32).value_or(""));
  const auto duration = u_parse_number(quor_query("duration", 32).value_or(""));
  if (!position || !duration || !up_times_ok(*position, *duration))
    quor_json_err(400, "bad_request",
                  "position and duration must be seconds with 0 <= position <= duration <= 604800 and duration > 0");
  place.position = *position;
  place.duration = *duration;
  // replace=1 (a title marked as watched): the place's positions of other files go, once
  // this one is stored.
  if (quor_query("replace", 4) == "1") {
    const UpReplaced replaced = up_replace(place);
    if (replaced == UpReplaced::not_stored) quor_json_err(502, "upstream", "the service did not store the position");
    if (replaced == UpReplaced::others_left)
      quor_json_err(502, "upstream", "the store did not remove the older positions");
  } else if (!up_save(place)) {
    quor_json_err(502, "upstream", "the service did not store the position");
  }

  quor::json::Doc doc;
  up_saved_answer(doc, place);
  quor_json_ok(doc);
}
