// POST /progress?id=tt..&s=S&e=E&position=SEC&duration=SEC&size=BYTES&profile=P: a
// player's position. Reported as the playback session, else written as position keys.
// Numbers must be finite with 0 <= position <= duration <= one week, and s and e come
// together (an episode) or not at all (a movie); else 400.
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
    quor::json::Value list(rapidjson::kArrayType);
    for (const std::string& id : *ids) list.PushBack(doc.str(id), doc.alloc());
    quor::json::add(root, "watched", std::move(list), doc.alloc());
    quor_json_ok_validated(doc, "p", UP_WATCHED_CLIENT_MAX_AGE);
  }
  const std::string id = u_require_title();
  const auto places = uc_title_places(user, profile, id);
  if (!places) quor_json_err(502, "upstream", "the store did not list the positions");
  quor::json::add(root, "id", id, doc.alloc());
  quor::json::Value list(rapidjson::kArrayType);
  for (const uc_place& p : *places) {
    quor::json::Value place(rapidjson::kObjectType);
    quor::json::add(place, "season", quor::json::Value(p.season), doc.alloc());
    quor::json::add(place, "episode", quor::json::Value(p.episode), doc.alloc());
    quor::json::add(place, "fraction", quor::json::Value(p.fraction), doc.alloc());
    quor::json::add(place, "position", quor::json::Value(p.position), doc.alloc());
    quor::json::add(place, "duration", quor::json::Value(p.duration), doc.alloc());
    quor::json::add(place, "updated", p.updated, doc.alloc());
    list.PushBack(place, doc.alloc());
  }
  quor::json::add(root, "places", std::move(list), doc.alloc());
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
  if (!up_save(place)) quor_json_err(502, "upstream", "the service did not store the position");

  quor::json::Doc doc;
  auto& root = doc.set_object();
  quor::json::add(root, "ok", quor::json::Value(true), doc.alloc());
  quor::json::add(root, "id", place.imdb, doc.alloc());
  quor::json::add(root, "profile", quor::json::Value(place.profile), doc.alloc());
  quor::json::add(root, "position", quor::json::Value(place.position), doc.alloc());
  quor::json::add(root, "duration", quor::json::Value(place.duration), doc.alloc());
  quor_json_ok(doc);
}
