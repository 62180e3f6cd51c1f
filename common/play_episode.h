// The episode of a series that its main Play opens, decided once for every place that
// needs it: the title page's button, the background prewarm and a watch request that names
// no episode.
#pragma once

#include <optional>
#include <span>

namespace quor {

// From this fraction on a place counts as watched.
inline constexpr double PLAY_WATCHED_FRACTION = 0.98;

struct EpisodeRef {
  int season = -1;
  int episode = -1;
  friend bool operator==(const EpisodeRef&, const EpisodeRef&) = default;
};

// The most recently watched episode of a series and how far it got.
struct EpisodePlace {
  EpisodeRef at;
  double fraction = 0;
};

// Why Play opens the episode it does.
enum class EpisodeStart {
  first,   // nothing watched (or the last episode finished): the first episode
  newest,  // the newest place is not finished: that episode again (resumed when far enough)
  next,    // the newest place is finished: the episode after it
};

struct EpisodeChoice {
  EpisodeRef at;
  EpisodeStart start = EpisodeStart::first;
};

// `episodes` in the series' order (season by season); `newest` the newest place of one of
// them. The newest place when it is not finished; the episode after it when it is (the
// next season's first after a season's last); else the first episode of the first regular
// season, or the first listed when there are only specials. None when the list is empty
// and no unfinished place names an episode.
std::optional<EpisodeChoice> play_episode(std::span<const EpisodeRef> episodes,
                                          const std::optional<EpisodePlace>& newest);

}  // namespace quor
