// Playback progress: the playback-session report to the catalogue service and, as its
// fallback, the position keys of the key-value store that continue watching reads.
//
// Position key: "SMF_Position_<user>_<profile>_<title>_<season>_<episode>_<N>", where N is
// the file's duration in milliseconds (1 to 86,400,000) or its size in bytes (larger);
// the value is the fraction watched ("%g").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace quor::api {

// How long a caller may reuse the list of watched ids without asking again: short, so that a
// title finished elsewhere gets its tick within seconds.
inline constexpr long long UP_WATCHED_CLIENT_MAX_AGE = 5;
// A reported duration may not exceed one week.
inline constexpr double UP_DURATION_MAX = 7 * 24 * 3600;
// Durations in milliseconds up to one day are durations; larger key numbers are sizes.
inline constexpr std::int64_t UP_DURATION_MS_MAX = 86400000;

// One place in one file: what a player reports.
struct UpPlace {
  std::string user;
  int profile = 0;
  std::string imdb;
  int season = 0;
  int episode = 0;
  std::int64_t size = 0;  // bytes; 0 or less when unknown
  std::string tag;        // the caller's tag of the session key
  double position = 0;    // seconds
  double duration = 0;    // seconds
};

// Finite numbers with 0 <= position <= duration <= one week and duration > 0. Anything
// else (an infinite duration passes "> 0", and its conversion to a key is undefined) is
// refused before a key is formed.
bool up_times_ok(double position, double duration);

// "SMF_Position_<user>_<profile>_<imdb>_<season>_<episode>_" (the key without N); none when
// the user id cannot stand in a key or a part is empty.
std::optional<std::string> up_position_prefix(std::string_view user, int profile, std::string_view imdb, int season,
                                              int episode);
// The session key, or none when refused (user id empty or holding "_", no title id, or
// longer than 511 bytes).
std::optional<std::string> up_session_key(const UpPlace& place);

// Writes the position keys (duration key, and size key when the size is known); true when
// at least one was stored.
bool up_position_set(const UpPlace& place);
// Reports the place to the playback-session endpoint (5 s limit); true on 200.
bool up_session_save(const UpPlace& place);
// The session report first, the position keys when it fails.
bool up_save(const UpPlace& place);

// How up_replace ended.
enum class UpReplaced { done, not_stored, others_left };
// Stores `place` and only then removes the place's other position keys (those of other
// files, listed before the store), so a failure leaves the place as it was, or with the new
// position stored beside older ones: never without one.
UpReplaced up_replace(const UpPlace& place);

// The answer to a stored place, as the root of `doc`: ok, id, profile, position, duration.
void up_saved_answer(quor::json::Doc& doc, const UpPlace& place);

}  // namespace quor::api
