/*
 * Decides what the main button of a title page does and writes the button and the watched form as
 * HTML. title_play_from reduces the API's two answers to a TitlePlay, and title_play_action
 * combines that with the model's episode list into a label, an episode and a start second.
 * play_href and title_play_buttons then turn the result into links. The places must stay newest
 * first on the whole way, because the first usable one decides how a series goes on.
 */
#include "web/ui/title_play.h"

#include <cstdio>

#include "common/play_episode.h"
#include "common/text_codec.h"
#include "web/core/links.h"
#include "web/ui/forms.h"
#include "web/ui/jread.h"
#include "web/ui/ui.h"

namespace quor::web {

namespace {

using quor::json::Value;

// Goes through a double so that 37 and 37.9 both give 37. A missing key or a value that is not a
// number gives 0.
std::int64_t whole(const Value& obj, std::string_view key) {
  const Value* v = quor::json::get_present(obj, key);
  return v && v->IsNumber() ? static_cast<std::int64_t>(v->GetDouble()) : 0;
}

using quor::EpisodeRef;

// The episodes of a series model in its order (season by season).
std::vector<EpisodeRef> episodes_of(const Value& model) {
  // SHOW in the tests gives (0,1), (1,1), (1,2), (2,1). Seasons without an episode list and
  // entries that are not objects are passed over, so the result may be empty.
  std::vector<EpisodeRef> out;
  const Value* seasons = jget_items(model, "seasons");
  if (!seasons) return out;
  for (const Value& s : seasons->GetArray()) {
    const Value* list = s.IsObject() ? jget_items(s, "episodes") : nullptr;
    if (!list) continue;
    const int season = jread_int(quor::json::get_present(s, "season"));
    for (const Value& e : list->GetArray())
      if (e.IsObject()) out.push_back({season, jread_int(quor::json::get_present(e, "index"))});
  }
  return out;
}

// The range includes its lower end and excludes its upper one, so a place is never both resumable
// and watched. The position must be above 0 as well, or the button would offer to resume at 0:00.
bool resumable(const TitlePlace& p) {
  return p.fraction >= TITLE_RESUME_FRACTION && p.fraction < TITLE_WATCHED_FRACTION && p.position > 0;
}

std::string episode_name(int season, int episode) {
  return "S" + std::to_string(season) + " E" + std::to_string(episode);
}

}  // namespace

bool TitlePlay::watched(int season, int episode) const {
  const TitlePlace* p = place(season, episode);
  return p && p->fraction >= TITLE_WATCHED_FRACTION;
}

// Returns the first match, which is the newest if an episode occurs twice. The pointer leads into
// places and is valid only until that vector changes.
const TitlePlace* TitlePlay::place(int season, int episode) const {
  for (const TitlePlace& p : places)
    if (p.season == season && p.episode == episode) return &p;
  return nullptr;
}

TitlePlay title_play_from(const Value* prewarm, const Value* progress) {
  TitlePlay play;
  if (prewarm && prewarm->IsObject()) {
    const Value* warm = quor::json::get_present(*prewarm, "warm");
    // Any other reason, such as "upstream", says nothing about the file, so the title stays
    // available.
    play.available = !(warm && warm->IsFalse() && jget_str(*prewarm, "reason") == "no_file");
    const Value* season = quor::json::get_present(*prewarm, "s");
    const Value* episode = quor::json::get_present(*prewarm, "e");
    // The pair is taken only when it is complete and made of integers; otherwise playable stays
    // empty and the choice from the places stands.
    if (warm && warm->IsTrue() && season && episode && season->IsInt() && episode->IsInt())
      play.playable = quor::EpisodeRef{season->GetInt(), episode->GetInt()};
  }
  const Value* places = progress && progress->IsObject() ? jget_items(*progress, "places") : nullptr;
  if (!places) return play;
  for (const Value& p : places->GetArray()) {
    if (!p.IsObject()) continue;
    // A fraction that is missing or not a number becomes 0, which is neither resumable nor
    // watched.
    const Value* fraction = quor::json::get_present(p, "fraction");
    play.places.push_back(
        {jread_int(quor::json::get_present(p, "season")), jread_int(quor::json::get_present(p, "episode")),
         fraction && fraction->IsNumber() ? fraction->GetDouble() : 0, whole(p, "position"), whole(p, "duration")});
  }
  return play;
}

std::string play_clock(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  // For 3723 this gives h = 1, m = 62 % 60 = 2 and s = 3. Minutes get a leading zero only behind
  // an hour, so 37 reads "0:37".
  const long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, s);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", m, s);
  return text;
}

PlayAction title_play_action(const Value& model, const TitlePlay& play) {
  const std::vector<EpisodeRef> list = episodes_of(model);
  // Either sign is enough: the flag, or a seasons key in the model.
  const bool series =
      jread_flag(quor::json::get_present(model, "isTVShow")) || quor::json::get_present(model, "seasons");
  if (!series) {
    // A movie's place is stored under 0 and 0, but the action carries -1 for both, which makes
    // play_href leave out "s" and "e".
    const TitlePlace* p = play.place(0, 0);
    if (p && resumable(*p)) return {"Resume \xC2\xB7 " + play_clock(p->position), -1, -1, p->position, true};
    return {"Play", -1, -1, 0, false};
  }
  const TitlePlace* newest = nullptr;
  for (const TitlePlace& p : play.places)
    if (p.episode > 0) {  // a series' places are its episodes
      newest = &p;
      break;
    }
  // Stays empty when no episode has been watched, and play_episode then chooses without a place to
  // go on from.
  std::optional<quor::EpisodePlace> newest_place;
  if (newest) newest_place = quor::EpisodePlace{{newest->season, newest->episode}, newest->fraction};
  auto choice = quor::play_episode(list, newest_place);
  // The prewarm check found no file for that episode and offers a later one.
  if (choice && play.playable && *play.playable != choice->at)
    choice = quor::EpisodeChoice{*play.playable, quor::EpisodeStart::next};
  // Without a chosen episode the link names the title alone.
  if (!choice) return {"Play", -1, -1, 0, false};
  const auto [season, episode] = choice->at;
  // Looked up again, because the chosen episode may be a different one from the newest place, and
  // its own position is the one to resume.
  const TitlePlace* place = play.place(season, episode);
  if (place && resumable(*place))
    return {"Resume " + episode_name(season, episode) + " \xC2\xB7 " + play_clock(place->position), season, episode,
            place->position, true};
  // The label is plain here although the link does name the episode. One taken over from the
  // prewarm check was marked "next" above, so its label tells the visitor which episode will open.
  if (choice->start == quor::EpisodeStart::first) return {"Play", season, episode, 0, false};
  // Begun but not far enough to resume, or the one after a finished episode: from its start.
  return {"Play " + episode_name(season, episode), season, episode, 0, false};
}

std::string play_href(std::string_view id, int season, int episode, std::int64_t start) {
  std::string path = "/watch?id=" + percent_encode(id);
  // Season 0 is valid, so the specials keep their "s=0"; only negative numbers drop the pair.
  if (season >= 0 && episode >= 0) path += "&s=" + std::to_string(season) + "&e=" + std::to_string(episode);
  return quor_link(path + "&t=" + std::to_string(start > 0 ? start : 0));
}

void title_play_buttons(sbuf& sb, std::string_view id, const PlayAction& action, bool available) {
  if (!available) {
    // The id in aria-describedby must match the paragraph written below, which explains the
    // disabled button to screen readers.
    sb_puts(sb, "<button class='quor-btn' type='button' disabled aria-describedby='playNote'>");
    quor_icon(sb, "play");
    sb_puts(sb, "Not available</button><p class='play-note' id='playNote'>No file for this title yet</p>");
    return;
  }
  quor_button(sb, play_href(id, action.season, action.episode, action.start), action.label, "play", "");
  if (action.resume) quor_button(sb, play_href(id, action.season, action.episode, 0), "Start over", "", "ghost");
}

void title_mark_button(sbuf& sb, std::string_view id, int season, int episode, bool watched, std::int64_t duration,
                       std::string_view back, bool small) {
  // The action is the opposite of the present state, since pressing the button flips it. An
  // unknown duration of 0 is sent as 1.
  const FormFields fields = {{"id", std::string(id)},
                             {"s", std::to_string(season)},
                             {"e", std::to_string(episode)},
                             {"duration", std::to_string(duration > 0 ? duration : 1)},
                             {"action", watched ? "unwatched" : "watched"},
                             {"back", quor_back_checked(back)}};
  quor_post_form_open(sb, "/watched", fields, "mark-toggle");
  // The class attribute is left open here, and the quote at the start of the next piece closes it.
  sb_puts(sb, small ? "<button class='quor-btn ghost small" : "<button class='quor-btn ghost");
  sb_printf(sb, "' type='submit' aria-pressed='%s'", watched ? "true" : "false");
  // In a list of episodes the visible text repeats from row to row, so the label adds the episode,
  // as in "Mark as watched S1 E2".
  if (small && season >= 0)
    sb_printf(sb, " aria-label='%s S%d E%d'", watched ? "Mark as unwatched" : "Mark as watched", season, episode);
  sb_puts(sb, ">");
  quor_icon(sb, "check");
  sb_puts(sb, watched ? "Mark as unwatched" : "Mark as watched");
  sb_puts(sb, "</button></form>");
}

}  // namespace quor::web
