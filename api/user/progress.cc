/*
 * Saves how far a viewer got in a file. A save goes to the session endpoint first, and only if
 * that fails are position keys written directly to the key-value store. Replacing a place wraps
 * the same save: it lists the existing keys, saves, then removes those that do not belong to the
 * new position. Both key formats are built from the same place fields, and a place that cannot
 * form a valid key is refused before anything is sent.
 */
#include "api/user/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "api/core/upstream.h"
#include "api/user/store.h"
#include "api/user/util.h"
#include "common/text_codec.h"

namespace quor::api {

namespace {

// Applied to the session key alone; position keys are not measured against it.
constexpr std::size_t kKeyMax = 511;
constexpr int kSessionTimeout = 5;

// `format` must take exactly one double; text beyond 63 characters is cut.
std::string printf_text(const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

}  // namespace

bool up_times_ok(double position, double duration) {
  // These bounds make the later division defined and keep the fraction watched between 0 and 1.
  return std::isfinite(position) && std::isfinite(duration) && position >= 0 && duration > 0 && position <= duration &&
         duration <= UP_DURATION_MAX;
}

std::optional<std::string> up_position_prefix(std::string_view user, int profile, std::string_view imdb, int season,
                                              int episode) {
  // Underscores separate the parts of the key, so one inside the title id would make the parts
  // ambiguous.
  if (!u_user_key_ok(user) || imdb.empty() || imdb.find('_') != std::string_view::npos) return std::nullopt;
  return "SMF_Position_" + std::string(user) + "_" + std::to_string(profile) + "_" + std::string(imdb) + "_" +
         std::to_string(season) + "_" + std::to_string(episode) + "_";
}

// Size and tag are part of the key, so two files of the same episode have separate sessions.
std::optional<std::string> up_session_key(const UpPlace& p) {
  if (!u_user_key_ok(p.user) || p.imdb.empty()) return std::nullopt;
  std::string key = "DRAVEL_PlaybackSession_" + p.user + "_" + std::to_string(p.profile) + "_" + p.imdb + "_" +
                    std::to_string(p.season) + "_" + std::to_string(p.episode) + "_" + std::to_string(p.size) + "_" +
                    p.tag;
  if (key.size() > kKeyMax) return std::nullopt;
  return key;
}

bool up_position_set(const UpPlace& p) {
  const auto prefix = up_position_prefix(p.user, p.profile, p.imdb, p.season, p.episode);
  if (!prefix || !up_times_ok(p.position, p.duration)) return false;
  const std::string value = printf_text("%g", p.position / p.duration);
  bool stored = false;
  // Adding 0.5 before the cut rounds to the nearest millisecond. A duration under half a
  // millisecond gives 0, and no duration key is written.
  const auto n = static_cast<std::int64_t>(p.duration * 1000 + 0.5);
  if (n > 0) stored = kv_set(*prefix + std::to_string(n), value);
  // The write stands before `|| stored` on purpose: the other way round, a stored duration key
  // would skip the size key.
  if (p.size > 0) stored = kv_set(*prefix + std::to_string(p.size), value) || stored;
  return stored;
}

bool up_session_save(const UpPlace& p) {
  const auto key = up_session_key(p);
  if (!key || !std::isfinite(p.position) || !std::isfinite(p.duration)) return false;
  // The key is percent-encoded because an "&" in one of its parts would otherwise end the
  // parameter. Times go out as whole seconds, negative ones as 0.
  const std::string path = "/api/AAA/UpdatePlaybackSession?key=" + percent_encode(*key) +
                           "&position=" + printf_text("%.0f", std::max(0.0, p.position)) +
                           "&duration=" + printf_text("%.0f", std::max(0.0, p.duration));
  return quor_http_post(path, "", "text/plain", kSessionTimeout).status == 200;
}

bool up_save(const UpPlace& p) {
  if (up_session_save(p)) return true;
  return !p.user.empty() && !p.imdb.empty() && up_position_set(p);
}

UpReplaced up_replace(const UpPlace& p) {
  const auto prefix = up_position_prefix(p.user, p.profile, p.imdb, p.season, p.episode);
  if (!prefix || !up_times_ok(p.position, p.duration)) return UpReplaced::not_stored;
  std::vector<std::string> before;
  // A 404 means there is nothing to replace. A listing that cannot be read stops here, before
  // anything has changed.
  if (const QuorHttpReply listing = kv_starts_with(*prefix); listing.status != 404) {
    const auto records = kv_records(listing);
    if (!records) return UpReplaced::not_stored;
    // The prefix is checked again on each record because these keys are later removed; a key of
    // another place must not get into the list.
    for (const auto& record : records->root().GetArray())
      if (const std::string_view key = u_jstr(&record, "key", "Key"); key.starts_with(*prefix))
        before.emplace_back(key);
  }
  if (!up_save(p)) return UpReplaced::not_stored;
  // The keys the new position was stored under: by duration (in milliseconds, as written
  // here or in whole seconds as the session service writes it) and by size.
  std::set<std::string> stored = {*prefix + std::to_string(static_cast<std::int64_t>(p.duration * 1000 + 0.5)),
                                  *prefix + std::to_string(static_cast<std::int64_t>(std::round(p.duration)) * 1000)};
  if (p.size > 0) stored.insert(*prefix + std::to_string(p.size));
  bool all = true;
  for (const std::string& key : before)
    if (!stored.contains(key)) {
      const int status = kv_remove(key);
      // A key that is already gone counts as removed. A failed removal is remembered, but the loop
      // goes on with the rest.
      all = all && (status == 200 || status == 404);
    }
  return all ? UpReplaced::done : UpReplaced::others_left;
}

// The times are the caller's own seconds, not the rounded ones sent to the session endpoint.
void up_saved_answer(quor::json::Doc& doc, const UpPlace& place) {
  auto& root = doc.set_object();
  quor::json::add(root, "ok", quor::json::Value(true), doc.alloc());
  quor::json::add(root, "id", place.imdb, doc.alloc());
  quor::json::add(root, "profile", quor::json::Value(place.profile), doc.alloc());
  quor::json::add(root, "position", quor::json::Value(place.position), doc.alloc());
  quor::json::add(root, "duration", quor::json::Value(place.duration), doc.alloc());
}

}  // namespace quor::api
