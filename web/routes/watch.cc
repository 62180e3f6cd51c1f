// GET /watch?id=tt…[&s=S&e=E][&v=VERSION][&stream=1][&t=SECONDS]: the player page of a title
// (a series without s and e resumes the episode in progress, else plays the first; stream=1
// plays the HLS stream, with its languages, even where the file could play directly) from
// the API's watch document, starting at t when given (t=0: from the start) and else at the resume position;
// "format=json" answers the document as the API gave it. A title that cannot be played gets
// a page that says why, never a spinning player; one with no file at all gets its name and a
// way back.
#include "common/text_codec.h"
#include "web/core/post_guard.h"
#include "web/core/quor.h"
#include "web/ui/page.h"
#include "web/ui/player_assets.h"
#include "web/ui/ui.h"
#include "web/ui/watch_page.h"
#include "web/ui/watch_unavailable.h"

using namespace quor::web;

int main() {
  quor_allow_methods("GET, HEAD");
  quor_require_login();
  const std::string id = quor_query("id").value_or("");
  std::string path = "/watch?id=" + percent_encode(id);
  for (const char* name : {"s", "e", "v", "stream"})
    if (const auto value = quor_query(name)) path += std::string("&") + name + "=" + percent_encode(*value);

  quor_api_result api;
  const bool answered = quor_api_get_full(path, api);
  if (quor_wants_json()) quor_out_json_passthrough(quor_http_resp{answered ? api.status : 0, api.body});
  if (!answered) quor_error_page(502, quor_unavailable_text("this title to play"));
  const auto* m = api.doc ? quor::json::get_present(api.doc->root(), "message") : nullptr;
  const std::string message =
      m && m->IsString() ? std::string(quor::json::as_view(*m)) : "HTTP " + std::to_string(api.status);
  if (api.status == 400) quor_error_page(400, "This address does not name a title: " + message + ".");
  if (api.status == 404) {
    quor_api_result title;
    const bool named = quor_api_get_full("/title?id=" + percent_encode(id), title) && title.status == 200 && title.doc;
    out_raw_and_exit(quor_watch_unavailable_answer(id, named ? &title.doc->root() : nullptr));
  }
  if (api.status != 200 || !api.doc) quor_error_page(502, quor_unavailable_text("this title to play"));

  WatchView view = watch_view(api.doc->root(), nullptr);
  // The title model names an episode and its successor, or what follows a movie.
  if (!view.is_tv || view.season >= 0) {
    std::string path = "/title?id=" + percent_encode(view.id);
    if (view.is_tv) path += "&season=" + std::to_string(view.season);
    quor_api_result title;
    if (quor_api_get_full(path, title) && title.status == 200 && title.doc)
      view = watch_view(api.doc->root(), &title.doc->root());
  }
  if (const auto start = watch_start(quor_query("t"))) view.resume = *start;
  view.hls_link = player_asset_link(HLS_ASSET).value_or("");
  view.profile = quor_profile_cookie().value_or(0);
  sbuf sb;
  quor_watch_page(sb, view);
  quor_page_emit(&sb);
}
