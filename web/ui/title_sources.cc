/*
 * Collects what a title page is drawn from and derives the tag that tells whether a kept page
 * still holds. A caller first lets quor_title_model_or_error end the request unless there is a
 * model, then passes the model to quor_title_facts, and the facts to quor_title_page_tag. The tag
 * reads the signatures of the marks that quor_title_facts loads, so that order matters.
 */
#include "web/ui/title_sources.h"

#include "common/text_codec.h"
#include "web/core/out.h"
#include "web/ui/page_tag.h"
#include "web/ui/title_page.h"
#include "web/ui/ui.h"
#include "web/ui/watched_marks.h"
#include "web/ui/watchlist_button.h"

namespace quor::web {

namespace {

// The API's "message" of a refused request; "" without one.
std::string api_message(const KeptAnswer& answer) {
  const auto* m = answer.api.doc ? quor::json::get_present(answer.api.doc->root(), "message") : nullptr;
  return m && m->IsString() ? std::string(quor::json::as_view(*m)) : std::string();
}

// The episode the check offered shapes the button: it is part of the page's tag.
std::string playable_tag(const TitlePlay& play) {
  if (!play.playable) return {};
  // S1 E2 becomes "|S1E2". The leading bar belongs to the part, so nothing is added when no
  // episode was offered.
  return "|S" + std::to_string(play.playable->season) + "E" + std::to_string(play.playable->episode);
}

}  // namespace

std::string quor_title_model_path(std::string_view encoded_id, const std::optional<std::string>& season) {
  std::string path = "/title?id=" + std::string(encoded_id);
  // Only the season is encoded here. Encoding the id a second time would turn its "%20" into
  // "%2520".
  if (season) path += "&season=" + percent_encode(*season);
  return path;
}

void quor_title_model_or_error(const KeptAnswer& title) {
  const int status = title.api.status;
  // Tested before any status, as a status means nothing without an answer.
  if (!title.answered) quor_error_page(502, quor_unavailable_text("this title"));
  if (status == 404) out_raw_and_exit(quor_title_not_found_answer("The catalogue has no title with this id."));
  if (status == 400) quor_error_page(400, "This address does not name a title: " + api_message(title) + ".");
  if (status == 200 && title.api.doc) return;
  // Dropping the slot keeps the unreadable copy from being used again for the next request.
  if (status == 200) quor_forget_kept(title.kept.slot);
  quor_error_page(502, quor_unavailable_text("this title"));
}

TitleFacts quor_title_facts(std::string_view encoded_id, const quor::json::Value& model) {
  quor_watchlist_load();
  quor_watched_load();
  // The places come before the file check, because they decide which episode the check has to ask
  // about.
  const KeptAnswer progress = quor_api_get_kept(quor_title_places_path(encoded_id));
  TitleFacts facts;
  facts.play = title_play_from(nullptr, progress.usable());
  if (progress.usable()) facts.places_tag = progress.kept.etag;
  // A title with no file for the main button says so instead of a Play.
  const PlayAction action = title_play_action(model, facts.play);
  std::string warm = "/prewarm?check=1&id=" + std::string(encoded_id);
  // A series continuing at S1 E2 adds "&s=1&e=2"; a movie's -1 adds nothing.
  if (action.season >= 0) warm += "&s=" + std::to_string(action.season) + "&e=" + std::to_string(action.episode);
  const KeptAnswer check = quor_api_get_kept(warm);
  if (const auto* answer = check.usable()) {
    const TitlePlay checked = title_play_from(answer, nullptr);
    // Only single fields are copied, because checked has no places and would wipe those already
    // read. Without a usable check, available stays true.
    facts.play.available = checked.available;
    if (action.season >= 0) facts.play.playable = checked.playable;
  }
  return facts;
}

std::string quor_title_page_tag(const KeptModelInfo& title, const TitleFacts& facts) {
  if (title.etag.empty() || facts.places_tag.empty()) return {};
  // Each part stands for something the page shows, so a new file, place or mark gives another tag.
  // A new input of the page needs its part here, or visitors would keep seeing the old page.
  return quor_page_etag(title.etag + "|" + facts.places_tag + "|" + (facts.play.available ? "file" : "none") +
                        playable_tag(facts.play) + "|" + quor_watched_signature() + "|" + quor_watchlist_signature());
}

}  // namespace quor::web
