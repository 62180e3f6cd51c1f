// GET /title?id=tt…[&season=N][&tab=overview|episodes|cast]: the title page of a movie or
// series drawn from the API's title model; "format=json" answers the model as the API
// gave it. The API checks the id: a bad one is 400, an unknown title the 404 page. The
// visitor's places in the title (the API's progress) and whether it has a file at all (the
// API's prewarm check of the file list) shape its buttons. The page's script asks for the
// full prewarm, which readies the file the main button opens, once the page is shown.
// The page is kept like the home page: its tag follows the kept copies of the title model,
// the places, the check and the watched and watchlist ids, so an unchanged page is sent as
// kept (or answered 304) and a form that changes one of them changes the page.
#include "common/text_codec.h"
#include "common/text_ids.h"
#include "web/core/model_cache.h"
#include "web/core/quor.h"
#include "web/ui/page.h"
#include "web/ui/page_tag.h"
#include "web/ui/title_page.h"
#include "web/ui/title_play.h"
#include "web/ui/ui.h"
#include "web/ui/watched_marks.h"
#include "web/ui/watchlist_button.h"

using namespace quor::web;

namespace {

// A kept API answer and its parsed body (none when it is not 200 or not JSON).
struct KeptAnswer {
  quor_api_result api;
  KeptModelInfo kept;
  bool answered = false;
};

KeptAnswer ask(std::string_view path) {
  KeptAnswer a;
  a.answered = quor_api_get_revalidated(path, a.api, a.kept);
  if (a.answered) a.api.doc = quor::json::Doc::parse(a.api.body);
  return a;
}

const quor::json::Value* usable(const KeptAnswer& a) {
  return a.answered && a.api.status == 200 && a.api.doc ? &a.api.doc->root() : nullptr;
}

}  // namespace

int main() {
  quor_require_login();
  const std::string id = percent_encode(quor_query("id").value_or(""));
  std::string path = "/title?id=" + id;
  if (const auto season = quor_query("season")) path += "&season=" + percent_encode(*season);

  KeptAnswer title = ask(path);
  quor_api_result& api = title.api;
  if (quor_wants_json()) quor_out_json_passthrough(quor_http_resp{title.answered ? api.status : 0, api.body});
  if (!title.answered) quor_error_page(502, "The DRAVE+ API did not answer, so this title cannot be shown right now.");
  const auto message = [&] {
    const auto* m = api.doc ? quor::json::get_present(api.doc->root(), "message") : nullptr;
    return m && m->IsString() ? std::string(quor::json::as_view(*m)) : std::string();
  };
  if (api.status == 404) out_raw_and_exit(quor_title_not_found_answer("The catalogue has no title with this id."));
  if (api.status == 400) quor_error_page(400, "This address does not name a title: " + message() + ".");
  if (api.status != 200 || !api.doc) {
    if (api.status == 200) quor_forget_kept(title.kept.slot);
    quor_error_page(502, "The DRAVE+ catalogue could not give this title (HTTP " + std::to_string(api.status) + ")" +
                             (message().empty() ? "." : ": " + message() + "."));
  }
  quor_watchlist_load();
  quor_watched_load();
  const KeptAnswer progress = ask(quor_title_places_path(id));
  TitlePlay play = title_play_from(nullptr, usable(progress));
  // A title with no file for the main button says so instead of a Play. Only the file list is
  // checked here: resolving the link and probing the file would hold the page back.
  const PlayAction action = title_play_action(api.doc->root(), play);
  std::string warm = "/prewarm?check=1&id=" + id;
  if (action.season >= 0) warm += "&s=" + std::to_string(action.season) + "&e=" + std::to_string(action.episode);
  const KeptAnswer check = ask(warm);
  if (const auto* answer = usable(check)) play.available = title_play_from(answer, nullptr).available;

  // Every part of the page has a tag only when the API gave one; otherwise it is drawn.
  std::string page_tag;
  if (!title.kept.etag.empty() && usable(progress) && !progress.kept.etag.empty()) {
    std::string sources = title.kept.etag + "|" + progress.kept.etag + "|" + (play.available ? "file" : "none") + "|" +
                          quor_watched_signature() + "|" + quor_watchlist_signature();
    page_tag = quor_page_etag(sources);
  }
  const std::string page_slot = title.kept.slot + "-" + quor_hash_hex(quor_query("tab").value_or(""));
  if (!page_tag.empty()) quor_answer_kept_page(page_slot, page_tag);
  sbuf sb;
  quor_title_page(sb, api.doc->root(), quor_query("tab").value_or(""), &play);
  if (page_tag.empty()) quor_page_emit(&sb);
  quor_keep_and_emit_page(page_slot, page_tag, sb.view());
}
