// /prewarm?id=tt..&s=S&e=E&profile=P: fetches and caches the title basics, the file list,
// the link and the probe of a title ahead of the watch request for the same query (a series
// without s and e: the episode that request plays; an episode without a file: the next one
// that has; either named in "s" and "e"). With check=1 it
// stops at the file list: "warm" then says only that there is a file to play, which is all a
// title page needs before it draws its Play button, and its answer carries an ETag and a
// short private max-age. Always 200 with "warm" (and a "reason"
// when not warm), except for a bad title id (400).
#include <chrono>
#include <optional>
#include <string>

#include "api/core/auth.h"
#include "api/core/quor_core.h"
#include "api/user/util.h"
#include "api/user/watch.h"

using namespace quor::api;

int main() {
  quor_require_auth();
  const std::string id = quor_query("id", 32).value_or("");
  if (!u_imdb_ok(id)) quor_json_err(400, "bad_request", "id must be tt\xE2\x80\xA6");
  int season = -1, episode = -1;
  if (!quor_query("s", 16).value_or("").empty() && !quor_query("e", 16).value_or("").empty()) {
    season = quor_query_int("s", 0);
    episode = quor_query_int("e", 1);
  }
  const auto start = std::chrono::steady_clock::now();
  const UwWarm depth = quor_query("check", 4) == "1" ? UwWarm::files : UwWarm::all;
  const UwPrewarm warmed = uw_prewarm(quor_user_id(), u_profile(), id, season, episode, depth);
  const int result = warmed.result;
  season = warmed.season;
  episode = warmed.episode;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);

  quor::json::Doc doc;
  auto& root = doc.set_object();
  auto& a = doc.alloc();
  quor::json::add(root, "ok", quor::json::Value(true), a);
  quor::json::add(root, "id", id, a);
  if (season >= 0) {
    quor::json::add(root, "s", quor::json::Value(season), a);
    quor::json::add(root, "e", quor::json::Value(episode), a);
  }
  quor::json::add(root, "warm", quor::json::Value(result == 0), a);
  if (result != 0) quor::json::add(root, "reason", result == -2 ? "no_file" : "upstream", a);
  // The check's tag covers the state without the time it took, so an unchanged state keeps
  // its tag.
  std::optional<std::string> state;
  if (depth == UwWarm::files) state = quor::json::write(root);
  quor::json::add(root, "ms", quor::json::Value(static_cast<int64_t>(ms.count())), a);
  if (depth == UwWarm::files) {
    const auto body = quor::json::write(root);
    if (!body || !state) quor_out_json(500, nullptr);
    quor_json_text_validated(*body, "k", UW_CHECK_CLIENT_MAX_AGE, *state);
  }
  quor_json_ok(doc);
}
