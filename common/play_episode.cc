/*
 * Tries its rules in order and returns at the first that applies; an unfinished place is answered
 * without consulting the list at all.
 */
#include "common/play_episode.h"

namespace quor {

std::optional<EpisodeChoice> play_episode(std::span<const EpisodeRef> episodes,
                                          const std::optional<EpisodePlace>& newest) {
  if (newest && newest->fraction < PLAY_WATCHED_FRACTION) return EpisodeChoice{newest->at, EpisodeStart::newest};
  // The last index is left out, so a finished final episode falls through to the first.
  if (newest)
    for (std::size_t i = 0; i + 1 < episodes.size(); ++i)
      if (episodes[i] == newest->at) return EpisodeChoice{episodes[i + 1], EpisodeStart::next};
  for (const EpisodeRef& e : episodes)
    if (e.season > 0) return EpisodeChoice{e, EpisodeStart::first};
  if (!episodes.empty()) return EpisodeChoice{episodes.front(), EpisodeStart::first};
  return std::nullopt;
}

}  // namespace quor
