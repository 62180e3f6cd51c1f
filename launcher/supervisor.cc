/*
 * Runs one cycle in a fixed order: start what is due, ask the running daemons whether they ended,
 * then set new times if one did. Exits are looked for after the starts, so a daemon that dies at
 * once is seen in the same cycle. The caller must keep the records between cycles, as they carry
 * the delays.
 */
#include "launcher/supervisor.h"

#include <algorithm>

namespace {

int doubled(int backoff) { return std::min(backoff * 2, BACKOFF_MAX); }

}  // namespace

void record_started(DaemonRecord& record, long long now) {
  record.running = true;
  record.started_at = now;
}

CycleResult supervise_cycle(std::vector<DaemonRecord>& records, long long now, DaemonControl& control) {
  CycleResult result;
  bool acted = false;
  for (std::size_t i = 0; i < records.size(); ++i) {
    DaemonRecord& r = records[i];
    if (r.running || now < r.next_restart) continue;
    acted = true;
    if (control.start(i)) {
      record_started(r, now);
      result.restarted.push_back(i);
    } else {
      r.next_restart = now + r.backoff;
      r.backoff = doubled(r.backoff);
    }
  }

  const bool any_running = std::any_of(records.begin(), records.end(), [](const auto& r) { return r.running; });
  if (!any_running && !acted) return result;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].running && control.exited(i)) {
      records[i].running = false;
      result.exited.push_back(i);
    }
  }

  // Runs for every daemon that is waiting, also one that was waiting before this cycle.
  if (!result.exited.empty()) {
    for (DaemonRecord& r : records) {
      if (r.running) continue;
      // The delay is used before it changes: with a backoff of 8, a run from 7 to 52 leads to a
      // start at 60 and a backoff of 1.
      r.next_restart = now + r.backoff;
      r.backoff = now - r.started_at < RUN_RESET_SECONDS ? doubled(r.backoff) : BACKOFF_FIRST;
    }
  }
  return result;
}
