/*
 * Checks play_episode against a table of lists and newest places. One loop runs the cases,
 * comparing first whether there is an answer, then the episode and the reason for it.
 */
#include "common/play_episode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using quor::EpisodeChoice;
using quor::EpisodePlace;
using quor::EpisodeRef;
using quor::EpisodeStart;

TEST(PlayEpisode, FollowsTheNewestPlace) {
  // The special {0, 1} stands at the front, so taking the first listed episode instead of the
  // first with a season above 0 would fail the cases that want {1, 1}.
  const std::vector<EpisodeRef> series = {{0, 1}, {1, 1}, {1, 2}, {2, 1}};
  const std::vector<EpisodeRef> specials_only = {{0, 1}, {0, 2}};
  struct Case {
    const char* what;
    const std::vector<EpisodeRef>* episodes;
    // The fraction 0.98 in the table sits exactly on PLAY_WATCHED_FRACTION and counts as finished,
    // because play_episode compares with "<".
    std::optional<EpisodePlace> newest;
    std::optional<EpisodeChoice> want;
  };
  const std::vector<EpisodeRef> none;
  const Case cases[] = {
      {"nothing watched: the first regular episode", &series, std::nullopt, EpisodeChoice{{1, 1}, EpisodeStart::first}},
      {"only specials: the first listed", &specials_only, std::nullopt, EpisodeChoice{{0, 1}, EpisodeStart::first}},
      {"unfinished: that episode", &series, EpisodePlace{{1, 2}, 0.4}, EpisodeChoice{{1, 2}, EpisodeStart::newest}},
      {"barely begun: that episode", &series, EpisodePlace{{1, 2}, 0.01}, EpisodeChoice{{1, 2}, EpisodeStart::newest}},
      {"finished: the next", &series, EpisodePlace{{1, 1}, 0.99}, EpisodeChoice{{1, 2}, EpisodeStart::next}},
      {"a season's last finished: the next season's first", &series, EpisodePlace{{1, 2}, 0.98},
       EpisodeChoice{{2, 1}, EpisodeStart::next}},
      {"a special finished: the episode after it", &series, EpisodePlace{{0, 1}, 1.0},
       EpisodeChoice{{1, 1}, EpisodeStart::next}},
      {"the last finished: the first again", &series, EpisodePlace{{2, 1}, 1.0},
       EpisodeChoice{{1, 1}, EpisodeStart::first}},
      {"an episode the list lacks, finished: the first", &series, EpisodePlace{{5, 5}, 1.0},
       EpisodeChoice{{1, 1}, EpisodeStart::first}},
      {"no list, unfinished: that episode", &none, EpisodePlace{{3, 4}, 0.5},
       EpisodeChoice{{3, 4}, EpisodeStart::newest}},
      {"no list, finished: none", &none, EpisodePlace{{3, 4}, 1.0}, std::nullopt},
      {"no list, nothing watched: none", &none, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = quor::play_episode(*c.episodes, c.newest);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
    // The assertion above has shown that both sides agree, so past this line c.want holds a value
    // too and can be dereferenced.
    if (!got) continue;
    EXPECT_EQ(got->at, c.want->at) << c.what;
    EXPECT_EQ(got->start, c.want->start) << c.what;
  }
}

}  // namespace
