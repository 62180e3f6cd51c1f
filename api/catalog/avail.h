// Availability sets: which titles can be watched on DRAVE+ (the service set, published as
// "dravequor", from the upstream list "NewToDRAVE") and which on the high-speed server
// ("highspeed", from "HighSpeedServer"). Both come from the upstream home page. A route
// loads them once per process through the cache file of the visitor's profile
// (avail-v1-<profile>.json: each profile's home page lists its own titles), then asks for
// membership title by title; the home model build fills them from the page it has anyway.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace quor::api {

struct avail_sets {
  std::vector<std::string> quor_ids;  // service set, ascending by bytes
  std::vector<std::string> fast_ids;  // high-speed set, ascending by bytes
  bool loaded = false;                // a load was attempted in this process
  std::int64_t generated = 0;         // epoch seconds of the upstream fetch; 0: unknown
  bool stale = false;                 // the upstream failed; these sets come from an old file
  std::string failure;                // the upstream failed and nothing was kept: why
};

inline constexpr int AVAIL_TTL_DEFAULT = 300;

// "<cache dir>/avail-v1-<profile>.json": the sets come from that profile's home page, so
// each profile keeps its own.
std::string avail_path(int profile);
// The file of the request's profile (quor_request_profile).
std::string avail_path();

// Fills the sets for this process from the request's profile: the cache file while fresh (QUOR_AVAIL_TTL), else the
// upstream home page, which then rewrites the file. When the upstream fails, an older file
// stands in (`stale` set); without one the sets stay empty and `failure` says why. Only
// the first call of a process does any work. True when either set is non-empty; false
// also for null `sets`.
bool avail_load(avail_sets* sets);

// Empties both sets and fills them from a parsed home page reply; marks them loaded at the
// current time. Writes no file. Does nothing when either argument is null.
void avail_from_homepage(avail_sets* sets, const quor::json::Value* root);

bool avail_has_quor(const avail_sets* sets, std::string_view id);
bool avail_has_fast(const avail_sets* sets, std::string_view id);

// Releases both sets and clears `loaded` (so the next avail_load loads again);
// `generated` stays.
void avail_free(avail_sets* sets);

// Appends "generated" (UTC text), "generatedEpoch", "dravequor" and "highspeed" to `obj`;
// the instant is the current time when nothing was recorded. Nothing when `obj` is not an
// object.
void avail_to_json(const avail_sets* sets, quor::json::Doc& doc, quor::json::Value& obj);

}  // namespace quor::api
