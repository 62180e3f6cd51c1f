// Continue watching: the position records of one user and profile read back from the
// key-value store and turned into the shelf of cards with position, duration and fraction,
// one per title and episode, newest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace quor::api {

inline constexpr std::size_t UC_TABLE_MAX = 200;
inline constexpr int UC_CONTINUE_MAX_DEFAULT = 40;

struct uc_entry {
  std::string imdb;  // key part 4, at most 15 bytes
  int season = 0;
  int episode = 0;
  double fraction = 0;
  std::int64_t n = 0;   // key part 7: a duration in ms (up to one day) or a size in bytes
  std::string updated;  // "recordUpdated", at most 39 bytes
};

// At most UC_TABLE_MAX entries: the most recently updated ones, in the store's order
// while they fit.
using uc_table = std::vector<uc_entry>;

// The listing prefix "SMF_Position_<user>_<profile>_"; none for a user id that cannot
// stand in a key.
std::optional<std::string> uc_prefix(std::string_view user, int profile);

// Reads a listing reply into `table`: only records whose key belongs to exactly this user
// and profile, names a title id, and holds a fraction strictly between 0.02 and 0.98.
void uc_read(const quor::json::Value& records, std::string_view user, int profile, uc_table& table);
// The same, keeping every fraction from 0 to 1 (watched places too): what the marks of a
// title page and the ticks on cards read.
void uc_read_all(const quor::json::Value& records, std::string_view user, int profile, uc_table& table);
// Loads the records of one user and profile; true when the store answered with an array.
bool uc_load(std::string_view user, int profile, uc_table& table);

// The shelf array in `doc` (at most `max` cards when `max` > 0).
quor::json::Value uc_items(quor::json::Doc& doc, const uc_table& table, int max);

// One place of a title: its newest record, with the duration the key numbers give
// (seconds, 0 when unknown) and the position it makes.
struct uc_place {
  int season = 0;
  int episode = 0;
  double fraction = 0;
  std::int64_t duration = 0;
  std::int64_t position = 0;
  std::string updated;
};

// A place counts as watched from this fraction on (the player's last seconds, the credits).
inline constexpr double UC_WATCHED_FRACTION = 0.98;

// Every place of one title in one profile, newest first; none when the store failed.
std::optional<std::vector<uc_place>> uc_title_places(std::string_view user, int profile, std::string_view imdb);
// The titles of one profile watched to the end, newest first: movies whose place (season
// 0, episode 0) is watched, and series whose every regular episode is; none when the
// store failed.
std::optional<std::vector<std::string>> uc_watched_titles(std::string_view user, int profile);

// The places as a JSON array in `doc`, in their order: each with season, episode, fraction,
// position, duration and updated.
quor::json::Value uc_places_json(quor::json::Doc& doc, const std::vector<uc_place>& places);
// The title ids as a JSON array of strings in `doc`, in their order.
quor::json::Value uc_ids_json(quor::json::Doc& doc, const std::vector<std::string>& ids);

// QUOR_CONTINUE_MAX, or 40 when outside 1-200.
int uc_limit();

// Removes a title's (or an episode's) position keys from one profile's shelf. The status
// of the store's deletion (200, or 404 when there was nothing); 0 when refused or no reply.
int uc_remove(std::string_view user, int profile, std::string_view imdb, int season, int episode);

// The whole shelf for the home model: an empty array without a user or when the store
// fails.
std::optional<quor::json::Value> quor_home_continue(quor::json::Doc* doc, std::string_view user_id, int profile);

}  // namespace quor::api
