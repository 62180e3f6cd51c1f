/*
 * Runs supervise_cycle against daemons that follow a script on a simulated clock, so minutes of
 * back-off pass without waiting. ScriptedDaemons notes the time of each successful start, and gaps
 * turns those times into the delays that the tests compare. A test moves the clock itself:
 * world.now must match the time given to supervise_cycle, since deaths are computed from the first
 * and restarts from the second.
 */
#include "launcher/supervisor.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Daemons that live for scripted lengths of time; a start can be scripted to fail.
class ScriptedDaemons : public DaemonControl {
 public:
  long long now = 0;
  struct daemon {
    std::deque<long long> lifetimes = {};  // seconds per run; runs past the script live forever
    std::deque<bool> start_fails = {};     // per start attempt
    // A lifetime of 0 makes this the start time itself, so the exit shows in the very cycle of the
    // start.
    long long dies_at = 0;
    std::vector<long long> starts = {};
  };
  std::vector<daemon> daemons;

  bool start(std::size_t i) override {
    daemon& d = daemons[i];
    // A failed attempt uses up its entry here but no lifetime, and adds nothing to starts.
    if (!d.start_fails.empty()) {
      const bool fails = d.start_fails.front();
      d.start_fails.pop_front();
      if (fails) return false;
    }
    d.starts.push_back(now);
    const long long life = d.lifetimes.empty() ? 1'000'000 : d.lifetimes.front();
    if (!d.lifetimes.empty()) d.lifetimes.pop_front();
    d.dies_at = now + life;
    return true;
  }
  bool exited(std::size_t i) override { return now >= daemons[i].dies_at; }
};

std::vector<long long> gaps(const std::vector<long long>& starts) {
  std::vector<long long> out;
  for (std::size_t i = 1; i < starts.size(); ++i) out.push_back(starts[i] - starts[i - 1]);
  return out;
}

// Starts every daemon at time 0 and runs five cycles a second up to `seconds`.
std::vector<DaemonRecord> run_for(ScriptedDaemons& world, long long seconds) {
  std::vector<DaemonRecord> records;
  for (std::size_t i = 0; i < world.daemons.size(); ++i) {
    records.push_back({.name = i == 0 ? "api" : "web"});
    world.start(i);
    record_started(records[i], 0);
  }
  for (long long ms = 0; ms <= seconds * 1000; ms += 200) {
    // Whole seconds, so five cycles share one time and a daemon must not be started twice within
    // them.
    world.now = ms / 1000;
    supervise_cycle(records, world.now, world);
  }
  return records;
}

TEST(Supervision, DaemonThatDiesAtOnceBacksOffUpToThirtySeconds) {
  ScriptedDaemons world;
  // Twenty runs are more than 200 seconds can use: starts fall at 0, 1, 3, 7, 15, 31, 61, 91, 121,
  // 151 and 181, and the next would be at 211.
  world.daemons.push_back({.lifetimes = std::deque<long long>(20, 0)});
  run_for(world, 200);
  EXPECT_EQ(gaps(world.daemons[0].starts), (std::vector<long long>{1, 2, 4, 8, 16, 30, 30, 30, 30, 30}));
}

TEST(Supervision, RunOfThirtySecondsWaitsItsDelayOnceThenStartsOverAtOne) {
  ScriptedDaemons world;
  // The delay has grown to 8 when the 45-second run ends. The start at 63 finds the script used up
  // and lives on, so no further gap appears.
  world.daemons.push_back({.lifetimes = {0, 0, 0, 45, 0, 0}});
  run_for(world, 120);
  // starts at 0, 1, 3, 7 (lives 45 s, dies at 52), 60, 61, 63
  EXPECT_EQ(gaps(world.daemons[0].starts), (std::vector<long long>{1, 2, 4, 53, 1, 2}));
}

TEST(Supervision, FailedRestartWaitsLongerAndIsNotReported) {
  ScriptedDaemons world;
  // The first entry is for the start the test makes itself; the second fails the attempt at time
  // 1.
  world.daemons.push_back({.lifetimes = {0}, .start_fails = {false, true, false}});
  std::vector<DaemonRecord> records{{.name = "api"}};
  world.start(0);
  record_started(records[0], 0);

  EXPECT_EQ(supervise_cycle(records, 0, world).exited, std::vector<std::size_t>{0});
  EXPECT_EQ(records[0].next_restart, 1);
  world.now = 1;
  const CycleResult failed = supervise_cycle(records, 1, world);
  EXPECT_TRUE(failed.restarted.empty());
  EXPECT_FALSE(records[0].running);
  // The delay was 2 after the first death, so the next attempt is due at 3 and the delay doubles
  // to 4.
  EXPECT_EQ(records[0].next_restart, 1 + 2);
  EXPECT_EQ(records[0].backoff, 4);
  world.now = 2;
  EXPECT_TRUE(supervise_cycle(records, 2, world).restarted.empty());
  world.now = 3;
  EXPECT_EQ(supervise_cycle(records, 3, world).restarted, std::vector<std::size_t>{0});
  EXPECT_TRUE(records[0].running);
  EXPECT_EQ(records[0].started_at, 3);
}

TEST(Supervision, DeathOfOneDaemonAlsoReschedulesTheOneAlreadyWaiting) {
  ScriptedDaemons world;
  world.daemons.resize(2);
  // Only web is asked whether it ended; api is not running, and not due before 5.
  world.daemons[1].dies_at = 3;
  std::vector<DaemonRecord> records{{.name = "api", .running = false, .started_at = 0, .backoff = 4, .next_restart = 5},
                                    {.name = "web", .running = true, .started_at = 0, .backoff = 1, .next_restart = 0}};
  world.now = 3;
  supervise_cycle(records, 3, world);
  EXPECT_EQ(records[0].next_restart, 3 + 4);
  EXPECT_EQ(records[0].backoff, 8);
  EXPECT_EQ(records[1].next_restart, 3 + 1);
  EXPECT_EQ(records[1].backoff, 2);
}

TEST(Supervision, RunningDaemonsAreLeftAlone) {
  ScriptedDaemons world;
  world.daemons.resize(2);
  const auto records = run_for(world, 100);
  for (const auto& d : world.daemons) EXPECT_EQ(d.starts.size(), 1u);
  for (const auto& r : records) {
    EXPECT_TRUE(r.running);
    EXPECT_EQ(r.backoff, 1);
  }
}

}  // namespace
