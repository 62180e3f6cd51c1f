/*
 * Tests how playback progress is saved. A save posts a session report upstream first, and position
 * records go to the key-value store when that report fails. Time checks, key building and the
 * saved-place answer run as plain tests, while cases that look at upstream requests or stored
 * records share the `up` and `store` of the fixture. Expected keys are spelled out in full, so a
 * changed key layout fails here.
 */
#include "api/user/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "api/user/user_test.h"

using namespace quor::api;
using quor::test::UserTest;

namespace {

// Season, episode and tag stay at their defaults, which the expected keys show as 0, 0 and an
// empty last part.
UpPlace place(double position, double duration, std::int64_t size = 0, std::string user = "u-1") {
  UpPlace p;
  p.user = std::move(user);
  p.profile = 1;
  p.imdb = "tt0111161";
  p.position = position;
  p.duration = duration;
  p.size = size;
  return p;
}

// Must agree with the defaults of place(): user, profile, title, season 0 and episode 0. What
// follows is a duration in milliseconds or a file size.
constexpr std::string_view kPrefix = "SMF_Position_u-1_1_tt0111161_0_0_";

// The position key of a file of `duration_ms` milliseconds.
std::string position_key(std::string_view duration_ms) { return std::string(kPrefix).append(duration_ms); }

}  // namespace

// Both limits are inclusive: a position may equal its duration, and 604800 seconds (7 × 86400)
// passes where 604801 fails. A zero duration is refused even at position 0.
TEST(ProgressTimes, OnlyFiniteOrderedTimesUpToAWeek) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Case {
    double position, duration;
    bool ok;
  } cases[] = {
      {0, 1, true},      {30, 60, true},   {60, 60, true},     {0, 604800, true}, {0, 0, false},
      {-1, 60, false},   {61, 60, false},  {0, 604801, false}, {1, inf, false},   {nan, 60, false},
      {inf, inf, false}, {0, -inf, false}, {0, nan, false},
  };
  for (const Case& c : cases) EXPECT_EQ(up_times_ok(c.position, c.duration), c.ok) << c.position << " " << c.duration;
}

// The underscore separates the key's parts, so a user id containing one yields no key, and neither
// does a 600-character id.
TEST(ProgressKeys, SessionKeyRefusesUserIdsWithTheSeparator) {
  UpPlace p = place(1, 2, 700);
  p.season = 2;
  p.episode = 3;
  p.tag = "web";
  EXPECT_EQ(up_session_key(p).value_or(""), "DRAVEL_PlaybackSession_u-1_1_tt0111161_2_3_700_web");
  p.user = "a_b";
  EXPECT_FALSE(up_session_key(p));
  EXPECT_FALSE(up_position_prefix("a_b", 0, "tt1", 0, 0));
  p.user = std::string(600, 'x');
  EXPECT_FALSE(up_session_key(p));
}

class Progress : public UserTest {};

TEST_F(Progress, PositionKeysForDurationAndSize) {
  EXPECT_FALSE(up_position_set(place(0, 0)));
  EXPECT_EQ(store.size(), 0u);
  EXPECT_TRUE(up_position_set(place(1350, 5400)));
  // The key holds 5400 s as 5400000 ms and the value is the fraction played, 1350 / 5400 = 0.25.
  EXPECT_EQ(store.value(position_key("5400000")), "0.25");
  EXPECT_EQ(store.size(), 1u);
  // A known size adds a second record with the same fraction, 100 / 300 cut to six digits, so the
  // store grows from one record to three. This size does not fit in 32 bits.
  EXPECT_TRUE(up_position_set(place(100, 300, 7000000000)));
  EXPECT_EQ(store.value(position_key("300000")), "0.333333");
  EXPECT_EQ(store.value(position_key("7000000000")), "0.333333");
  EXPECT_EQ(store.size(), 3u);
}

TEST_F(Progress, NonFiniteOrNegativeTimesWriteNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(up_position_set(place(10, inf)));
  EXPECT_FALSE(up_position_set(place(-5, 60)));
  EXPECT_FALSE(up_save(place(std::nan(""), 60)));
  EXPECT_EQ(store.size(), 0u);
  EXPECT_EQ(up.requests().size(), 0u);
}

// 12.6 is sent as 13 and 3600.4 as 3600. The key ends in an underscore because the tag is empty,
// and an accepted report leaves the store untouched.
TEST_F(Progress, SessionReportFirstRoundedToWholeSeconds) {
  up.on("/api/AAA/UpdatePlaybackSession", {.body = "{}"});
  EXPECT_TRUE(up_save(place(12.6, 3600.4)));
  const auto sent = up.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].query, "key=DRAVEL_PlaybackSession_u-1_1_tt0111161_0_0_0_&position=13&duration=3600");
  EXPECT_EQ(sent[0].header("Content-Type"), "text/plain");
  EXPECT_EQ(store.size(), 0u);
}

TEST_F(Progress, PositionKeysWhenTheSessionReportFails) {
  up.on("/api/AAA/UpdatePlaybackSession", {.status = 500});
  EXPECT_TRUE(up_save(place(30, 60)));
  EXPECT_EQ(store.value(position_key("60000")), "0.5");
}

// The failing reply is scripted so that a report, if sent, would lead on to the position keys.
// Zero requests shows the id is refused before either step.
TEST_F(Progress, AUserIdWithTheSeparatorWritesNoKeyAtAll) {
  up.on("/api/AAA/UpdatePlaybackSession", {.status = 500});
  EXPECT_FALSE(up_save(place(30, 60, 0, "a_b")));
  EXPECT_EQ(up.requests().size(), 0u);
}

TEST(ProgressAnswer, AStoredPlaceIsAnsweredWithItsIdProfileAndTimes) {
  UpPlace p = place(37.5, 5400);
  p.profile = 3;
  quor::json::Doc doc;
  up_saved_answer(doc, p);
  EXPECT_EQ(quor::json::write(doc.root()),
            R"({"ok":true,"id":"tt0111161","profile":3,"position":37.5,"duration":5400.0})");
}
