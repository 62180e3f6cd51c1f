// What a title page offers to play: whether the title has a file at all, the places the
// visitor has watched (from the API's progress of the title), the main button's label and
// link ("Play", "Resume · 0:37", "Resume S1 E2 · 0:37", "Play S1 E3") with "Start over"
// beside a resume, and the "Mark as watched" / "Mark as unwatched" forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/play_episode.h"
#include "common/sbuf.h"

namespace quor::web {

// One watched place of a title (season and episode 0 for a movie).
struct TitlePlace {
  int season = 0;
  int episode = 0;
  double fraction = 0;
  std::int64_t position = 0;  // seconds
  std::int64_t duration = 0;  // seconds, 0 when unknown
};

// From this fraction on a place counts as watched (as the API's continue shelf has it).
inline constexpr double TITLE_WATCHED_FRACTION = quor::PLAY_WATCHED_FRACTION;
// Below this fraction there is nothing to resume.
inline constexpr double TITLE_RESUME_FRACTION = 0.02;

struct TitlePlay {
  bool available = true;           // false only when the API said there is no file
  std::vector<TitlePlace> places;  // newest first
  // The episode of a series the prewarm check found a file for ("s" and "e" of a warm
  // answer): the one Play opens, or a later one when that has none.
  std::optional<quor::EpisodeRef> playable;
  bool watched(int season, int episode) const;
  const TitlePlace* place(int season, int episode) const;
};

// The play facts from the API's prewarm answer ("warm", "reason", "s", "e") and progress answer
// ("places"); either may be missing (then: available, nothing watched).
TitlePlay title_play_from(const quor::json::Value* prewarm, const quor::json::Value* progress);

// "0:37", "12:05", "1:02:03".
std::string play_clock(std::int64_t seconds);

// The main button of a title page and the link of "Start over" (none unless resuming).
struct PlayAction {
  std::string label;
  int season = -1;  // -1 for a movie
  int episode = -1;
  std::int64_t start = 0;  // seconds
  bool resume = false;
};

// What the main button does for `model` (a title model) with the visitor's places: a movie
// resumes an unfinished place; a series opens the episode play_episode chooses (resumed
// when far enough in), or the later one the prewarm check found a file for.
PlayAction title_play_action(const quor::json::Value& model, const TitlePlay& play);

// "/watch?id=…[&s=S&e=E]&t=T" under the site prefix.
std::string play_href(std::string_view id, int season, int episode, std::int64_t start);

// The main button, "Start over" beside a resume, or the disabled "Not available" with its
// reason when the title has no file.
void title_play_buttons(sbuf& sb, std::string_view id, const PlayAction& action, bool available);

// The "Mark as watched" / "Mark as unwatched" form of one place (season and episode 0 for
// a movie); `duration` in seconds is what a watched mark records (at least 1).
void title_mark_button(sbuf& sb, std::string_view id, int season, int episode, bool watched, std::int64_t duration,
                       std::string_view back, bool small);

}  // namespace quor::web
