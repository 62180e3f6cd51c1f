// GET /title?id=tt…[&season=N][&tab=overview|episodes|cast]: the title page of a movie or
// series drawn from the API's title model; "format=json" answers the model as the API
// gave it. The API checks the id: a bad one is 400, an unknown title the 404 page. The
// visitor's places in the title (the API's progress) and whether it has a file at all (the
// API's prewarm check of the file list) shape its buttons. The page's script asks for the
// full prewarm, which readies the file the main button opens, once the page is shown.
#include "web/core/quor.h"
#include "web/ui/page.h"
#include "web/ui/title_page.h"
#include "web/ui/title_play.h"
#include "web/ui/watched_marks.h"
#include "web/ui/ui.h"
#include "web/ui/watchlist_button.h"
#include "common/text_codec.h"

using namespace quor::web;

int main() {
  quor_win_binary_stdio();
  quor_require_login();
  std::string path = "/title?id=" + percent_encode(quor_query("id").value_or(""));
  if (const auto season = quor_query("season")) path += "&season=" + percent_encode(*season);

  quor_api_result api;
  const bool answered = quor_api_get_full(path, api);
  if (quor_wants_json()) quor_out_json_passthrough(quor_http_resp{answered ? api.status : 0, api.body});
  if (!answered) quor_error_page(502, "The DRAVE+ API did not answer, so this title cannot be shown right now.");
  const auto message = [&] {
    const auto* m = api.doc ? quor::json::get_present(api.doc->root(), "message") : nullptr;
    return m && m->IsString() ? std::string(quor::json::as_view(*m)) : std::string();
  };
  if (api.status == 404) out_raw_and_exit(quor_title_not_found_answer("The catalogue has no title with this id."));
  if (api.status == 400) quor_error_page(400, "This address does not name a title: " + message() + ".");
  if (api.status != 200 || !api.doc)
    quor_error_page(502, "The DRAVE+ catalogue could not give this title (HTTP " + std::to_string(api.status) + ")" +
                             (message().empty() ? "." : ": " + message() + "."));
  quor_watchlist_load();
  quor_watched_load();
  const std::string id = percent_encode(quor_query("id").value_or(""));
  quor_api_result progress;
  quor_api_get_full("/progress?id=" + id, progress);
  TitlePlay play = title_play_from(nullptr, progress.status == 200 && progress.doc ? &progress.doc->root() : nullptr);
  // A title with no file for the main button says so instead of a Play. Only the file list is
  // checked here: resolving the link and probing the file would hold the page back.
  const PlayAction action = title_play_action(api.doc->root(), play);
  std::string warm = "/prewarm?check=1&id=" + id;
  if (action.season >= 0) warm += "&s=" + std::to_string(action.season) + "&e=" + std::to_string(action.episode);
  quor_api_result prewarm;
  if (quor_api_get_full(warm, prewarm) && prewarm.status == 200 && prewarm.doc)
    play.available = title_play_from(&prewarm.doc->root(), nullptr).available;
  sbuf sb;
  quor_title_page(sb, api.doc->root(), quor_query("tab").value_or(""), &play);
  quor_page_emit(&sb);
}
