/*
 * Keeps started jobs in a map guarded by a mutex and hands out copies, so callers never hold a
 * reference into it. A job's state is computed from its age, not stored.
 */
#include "demo/jobs.h"

#include <cstdio>

#include "common/text_ids.h"

namespace demo {

std::string TranscodeJob::status(std::chrono::steady_clock::time_point now) const {
  return now - started < std::chrono::minutes(20) ? "running" : "ended";
}

TranscodeJob TranscodeJobs::start(std::string src, std::string query, int start_seconds) {
  std::lock_guard lock(mu_);
  char id[32];
  // The counter keeps ids distinct even for equal sources. src must be hashed before it is moved
  // below.
  std::snprintf(id, sizeof id, "job-%04llx-%08llx", static_cast<unsigned long long>(next_),
                static_cast<unsigned long long>(quor_hash(src) & 0xFFFFFFFFull));
  ++next_;
  TranscodeJob job{id, std::move(src), std::move(query), std::chrono::steady_clock::now(), start_seconds};
  jobs_[job.id] = job;
  return job;
}

std::optional<TranscodeJob> TranscodeJobs::find(const std::string& id) const {
  std::lock_guard lock(mu_);
  const auto it = jobs_.find(id);
  if (it == jobs_.end()) return std::nullopt;
  return it->second;
}

}  // namespace demo
