// POST /progress?id=tt..&s=S&e=E&position=SEC&duration=SEC&size=BYTES&profile=P: a
// player's position. Reported as the playback session, else written as position keys.
// Numbers must be finite with 0 <= position <= duration <= one week, and s and e come
// together (an episode) or not at all (a movie); else 400.
#include "api/core/auth.h"
#include "api/core/quor_core.h"
#include "api/user/progress.h"
#include "api/user/route_input.h"
#include "api/user/util.h"

using namespace quor::api;

int main() {
  quor_win_binary_stdio();
  quor_require_auth();
  u_require_method("POST");
  UpPlace place;
  place.user = u_require_user();
  place.profile = u_profile();
  place.imdb = u_require_title();
  const auto given = [](const char* name) { return !dvq_get(name).value_or("").empty(); };
  if (given("s") != given("e")) quor_json_err(400, "bad_request", "s and e must be given together");
  place.season = static_cast<int>(u_require_count("s", 100000, 0));
  place.episode = static_cast<int>(u_require_count("e", 100000, 0));
  place.size = u_require_count("size", INT64_MAX, 0);
  const auto position = u_parse_number(quor_query("position", 32));
  const auto duration = u_parse_number(quor_query("duration", 32));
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
