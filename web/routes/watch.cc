// GET /watch?id=tt…[&s=S&e=E]: the player page of a title (a series without s and e
// resumes the episode in progress, else plays the first) from the API's watch document; "format=json" answers the document as
// the API gave it. A title that cannot be played gets a page that says why, never a
// spinning player.
#include "web/core/quor.h"
#include "web/ui/page.h"
#include "web/ui/player_assets.h"
#include "web/ui/ui.h"
#include "web/ui/watch_page.h"

using namespace quor::web;

int main() {
  quor_win_binary_stdio();
  quor_require_login();
  const std::string id = quor_query("id").value_or("");
  std::string path = "/watch?id=" + quor_url_encode(id);
  for (const char* name : {"s", "e"})
    if (const auto value = quor_query(name)) path += std::string("&") + name + "=" + quor_url_encode(*value);

  quor_api_result api;
  const bool answered = quor_api_get_full(path, api);
  if (quor_wants_json()) quor_out_json_passthrough(quor_http_resp{answered ? api.status : 0, api.body});
  if (!answered) quor_error_page(502, "The DRAVE+ API did not answer, so this title cannot be played right now.");
  const auto* m = api.doc ? quor::json::get_present(api.doc->root(), "message") : nullptr;
  const std::string message = m && m->IsString() ? std::string(quor::json::as_view(*m)) : "HTTP " + std::to_string(api.status);
  if (api.status == 400) quor_error_page(400, "This address does not name a title: " + message + ".");
  if (api.status == 404)
    quor_error_page(404, "There is nothing to play for this title: the catalogue has no video file for it (" + message + ").");
  if (api.status != 200 || !api.doc)
    quor_error_page(502, "This title cannot be played right now: a DRAVE+ service did not answer (" + message + ").");

  WatchView view = watch_view(api.doc->root(), nullptr);
  if (view.is_tv && view.season >= 0) {
    quor_api_result title;
    if (quor_api_get_full("/title?id=" + quor_url_encode(view.id) + "&season=" + std::to_string(view.season), title) &&
        title.status == 200 && title.doc)
      view = watch_view(api.doc->root(), &title.doc->root());
  }
  view.hls_link = player_asset_link(HLS_ASSET).value_or("");
  sbuf sb;
  quor_watch_page(sb, view);
  quor_page_emit(&sb);
}
