// The restart rules of the launcher, as plain code over plain data: the daemon records,
// the time now, and what the caller observes through DaemonControl. No processes or
// clocks in here, so the whole back-off sequence can be run in a test in microseconds.
//
// A daemon that keeps dying within 30 seconds of each start is restarted after 1, 2, 4, 8,
// 16, 30, 30, ... seconds; one that ran for 30 seconds or more waits its current delay
// once more and starts over at 1.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

inline constexpr int BACKOFF_FIRST = 1;
inline constexpr int BACKOFF_MAX = 30;
inline constexpr long long RUN_RESET_SECONDS = 30;

// One daemon, as supervision sees it. Times are whole seconds on one clock.
struct DaemonRecord {
  std::string name;  // "api", "web" or "demo"
  bool running = false;
  long long started_at = 0;     // time of the last successful start
  int backoff = BACKOFF_FIRST;  // delay before the next restart
  long long next_restart = 0;   // earliest time of the next start attempt
};

// What supervision asks of the world, by index into the records.
class DaemonControl {
 public:
  virtual ~DaemonControl() = default;
  // Starts the daemon; false when it could not be started.
  virtual bool start(std::size_t index) = 0;
  // True when the running daemon has ended (and is cleaned up).
  virtual bool exited(std::size_t index) = 0;
};

struct CycleResult {
  std::vector<std::size_t> restarted;  // started again in this cycle
  std::vector<std::size_t> exited;     // seen ending in this cycle
};

// Records a successful start.
void record_started(DaemonRecord& record, long long now);

// One supervision cycle: start the waiting daemons whose time has come, look for daemons
// that ended, and schedule the next start of every daemon that is not running.
CycleResult supervise_cycle(std::vector<DaemonRecord>& records, long long now, DaemonControl& control);
