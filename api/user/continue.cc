/*
 * Turns the playback position records of one user and profile into the continue shelf, the places
 * of one title and the list of watched titles, and deletes the records of a place. A listing is
 * fetched by key prefix, and read_records checks each key and value before it enters a uc_table.
 * Several records can describe one place, so newest_per_place picks the one that counts while
 * times_of reads the duration and size from the numbers in all of that place's keys. The shelf
 * drops barely begun and finished records on reading; the title and watched queries keep them.
 */
#include "api/user/continue.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "api/core/config.h"
#include "api/user/progress.h"
#include "api/user/series_watched.h"
#include "api/user/store.h"
#include "api/user/user_cards.h"
#include "api/user/util.h"

namespace quor::api {

namespace {

using quor::json::Value;

// Both bounds are exclusive. A record at exactly 0.98 is left off the shelf and counts as watched
// under UC_WATCHED_FRACTION, so no single record qualifies for both.
constexpr double kFractionMin = 0.02;
constexpr double kFractionMax = 0.98;

// The parts are views into the text of `key` and live no longer than it. Whatever follows the last
// allowed part is dropped: "a_b_c" with most = 2 gives "a" and "b". Two underscores in a row give
// an empty part, so positions do not shift.
std::vector<std::string_view> split_key(std::string_view key, std::size_t most) {
  std::vector<std::string_view> parts;
  while (parts.size() < most) {
    const auto at = key.find('_');
    parts.push_back(key.substr(0, at));
    if (at == std::string_view::npos) break;
    key.remove_prefix(at + 1);
  }
  return parts;
}

// The number `n` is left out on purpose: a duration key and a size key of the same place differ
// there.
bool same_place(const uc_entry& a, const uc_entry& b) {
  return a.imdb == b.imdb && a.season == b.season && a.episode == b.episode;
}

// One entry per title and episode: the most recently updated record; on a tie the first.
std::vector<const uc_entry*> newest_per_place(const uc_table& table) {
  // The result points into `table`, which must not be changed or moved while the pointers are in
  // use. The search is linear for each entry, which the cap of UC_TABLE_MAX entries on read tables
  // keeps small.
  std::vector<const uc_entry*> chosen;
  for (const uc_entry& e : table) {
    const auto at = std::find_if(chosen.begin(), chosen.end(), [&](const uc_entry* c) { return same_place(*c, e); });
    // Times are compared as text, which follows time order as long as they share one format:
    // "2024-05-02T09:00:00" is above "2024-05-01T10:00:00". The strict comparison leaves the first
    // record in place on a tie.
    if (at == chosen.end())
      chosen.push_back(&e);
    else if (e.updated > (*at)->updated)
      *at = &e;
  }
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const uc_entry* a, const uc_entry* b) { return a->updated > b->updated; });
  return chosen;
}

struct Times {
  std::int64_t duration = 0;  // seconds
  std::int64_t size = 0;
};

// Duration and size from every key number recorded for the place.
Times times_of(const uc_table& table, const uc_entry& place) {
  // lo and hi become the smallest and largest positive numbers of the place, 0 meaning none was
  // found.
  std::int64_t lo = 0, hi = 0;
  for (const uc_entry& e : table) {
    if (!same_place(e, place) || e.n <= 0) continue;
    if (lo == 0 || e.n < lo) lo = e.n;
    if (e.n > hi) hi = e.n;
  }
  // The smallest number is taken as milliseconds if it is small enough for a duration, and a
  // larger one beside it as the size: 5400000 and 1500000000 give 5400 seconds and 1500000000
  // bytes. A lone duration key has lo equal to hi and gives size 0. A number under 1000 gives 0
  // seconds, which callers treat as unknown.
  if (lo >= 1 && lo <= UP_DURATION_MS_MAX) return {lo / 1000, lo < hi ? hi : 0};
  return {0, hi};
}

}  // namespace

std::optional<std::string> uc_prefix(std::string_view user, int profile) {
  if (!u_user_key_ok(user)) return std::nullopt;
  // The closing "_" ends the profile number, so the prefix for profile 1 does not also match the
  // keys of profile 10.
  return "SMF_Position_" + std::string(user) + "_" + std::to_string(profile) + "_";
}

namespace {

// Appends to `table` without clearing it; the cap at the end applies to everything in it. `lo` and
// `hi` are exclusive bounds on the fraction.
void read_records(const Value& records, std::string_view user, int profile, uc_table& table, double lo, double hi) {
  if (!records.IsArray()) return;
  const std::string profile_text = std::to_string(profile);
  for (const Value& record : records.GetArray()) {
    if (!record.IsObject()) continue;
    // Eight parts are needed: SMF, Position, user, profile, title id, season, episode and number.
    // Up to two more are tolerated and ignored.
    const auto parts = split_key(u_field_cut(u_jstr(&record, "key", "Key"), 512), 10);
    if (parts.size() < 8) continue;
    // The store lists by prefix; only keys of exactly this user and profile belong here.
    if (parts[0] != "SMF" || parts[1] != "Position" || parts[2] != user || parts[3] != profile_text) continue;
    const std::string_view imdb = u_field_cut(parts[4], 16);
    if (!u_imdb_ok(imdb)) continue;
    uc_entry e;
    e.imdb = std::string(imdb);
    // The parts are views without a terminating zero, hence the copies. Text that is not a number
    // reads as 0.
    e.season = std::atoi(std::string(parts[5]).c_str());
    e.episode = std::atoi(std::string(parts[6]).c_str());
    e.n = std::atoll(std::string(parts[7]).c_str());
    // A missing value becomes -1, below the lower bound of both callers. The negated test also
    // drops a NaN, for which both comparisons are false.
    e.fraction = u_jnum(&record, "value", "Value", -1);
    if (!(e.fraction > lo && e.fraction < hi)) continue;
    e.updated = std::string(u_field_cut(u_jstr(&record, "recordUpdated", "RecordUpdated"), 40));
    table.push_back(std::move(e));
  }
  // The store lists in its own order; what is kept is the newest, whatever came first.
  if (table.size() > UC_TABLE_MAX) {
    // Sorting happens just when something has to go; a table that fits keeps the store's order.
    // Being stable, the sort keeps that order among equal times too.
    std::stable_sort(table.begin(), table.end(),
                     [](const uc_entry& a, const uc_entry& b) { return a.updated > b.updated; });
    table.resize(UC_TABLE_MAX);
  }
}

// The records of one user and profile under `prefix` (which begins with theirs), every
// fraction kept.
std::optional<uc_table> load_all(std::string_view user, int profile, std::string_view prefix) {
  // No reply from the store gives no table, while a reply without usable records gives an empty
  // one, so callers can tell the two apart.
  const auto records = kv_records(kv_starts_with(prefix));
  if (!records) return std::nullopt;
  uc_table table;
  uc_read_all(records->root(), user, profile, table);
  return table;
}

}  // namespace

void uc_read(const Value& records, std::string_view user, int profile, uc_table& table) {
  read_records(records, user, profile, table, kFractionMin, kFractionMax);
}

void uc_read_all(const Value& records, std::string_view user, int profile, uc_table& table) {
  // Strict bounds just outside 0 and 1: a fraction of exactly 0 or 1 stays.
  read_records(records, user, profile, table, -1e-9, 1 + 1e-9);
}

bool uc_load(std::string_view user, int profile, uc_table& table) {
  // Cleared before anything can fail, so a false return leaves an empty table rather than the
  // records of an earlier load.
  table.clear();
  const auto prefix = uc_prefix(user, profile);
  if (!prefix) return false;
  const auto records = kv_records(kv_starts_with(*prefix));
  if (!records) return false;
  uc_read(records->root(), user, profile, table);
  return true;
}

Value uc_items(quor::json::Doc& doc, const uc_table& table, int max) {
  Value shelf(rapidjson::kArrayType);
  if (table.empty()) return shelf;
  std::vector<const uc_entry*> kept = newest_per_place(table);
  // The cut comes before the ids are gathered, so UserCards gets just the titles that will be
  // shown. An id can occur more than once, for several episodes of a series.
  if (max > 0 && kept.size() > static_cast<std::size_t>(max)) kept.resize(static_cast<std::size_t>(max));

  std::vector<std::string> ids;
  for (const uc_entry* e : kept) ids.push_back(e->imdb);
  const UserCards cards(ids);
  for (const uc_entry* e : kept) {
    Value card = cards.card(doc, e->imdb);
    Times t = times_of(table, *e);
    const Value* basics = cards.basics(e->imdb);
    // The basics give minutes. They stand in when the keys gave no duration, and this must come
    // before the position is worked out from it.
    if (basics && t.duration == 0) t.duration = u_jint(basics, "duration", "Duration", 0) * 60;
    // Adding 0.5 before the cast rounds to the nearest second: 60 seconds at 0.01 is 0.6 and
    // becomes 1. An unknown duration of 0 gives position 0.
    put_int(doc, card, "position", static_cast<std::int64_t>(static_cast<double>(t.duration) * e->fraction + 0.5));
    put_int(doc, card, "duration", t.duration);
    put_int(doc, card, "season", e->season);
    put_int(doc, card, "episode", e->episode);
    put_value(doc, card, "fraction", Value(e->fraction));
    if (t.size != 0) put_int(doc, card, "size", t.size);
    put_value(doc, card, "updated", doc.str(e->updated));
    shelf.PushBack(card, doc.alloc());
  }
  return shelf;
}

int uc_limit() {
  const int limit = quor_config_int("QUOR_CONTINUE_MAX", UC_CONTINUE_MAX_DEFAULT);
  return limit >= 1 && limit <= static_cast<int>(UC_TABLE_MAX) ? limit : UC_CONTINUE_MAX_DEFAULT;
}

int uc_remove(std::string_view user, int profile, std::string_view imdb, int season, int episode) {
  if (!u_imdb_ok(imdb)) return 0;
  // The prefix ends with "_" after the episode, so it takes exactly this place's keys.
  const auto prefix = up_position_prefix(user, profile, imdb, season, episode);
  if (!prefix) return 0;
  return kv_delete_prefix(*prefix);
}

std::optional<std::vector<uc_place>> uc_title_places(std::string_view user, int profile, std::string_view imdb) {
  const auto prefix = uc_prefix(user, profile);
  if (!prefix || !u_imdb_ok(imdb)) return std::nullopt;
  // Goes through load_all rather than uc_load, so that finished and barely begun places are
  // included.
  auto table = load_all(user, profile, *prefix + std::string(imdb) + "_");
  if (!table) return std::nullopt;
  // The listing is by prefix: a longer id that begins with this one is another title.
  std::erase_if(*table, [&](const uc_entry& e) { return e.imdb != imdb; });
  std::vector<uc_place> places;
  for (const uc_entry* e : newest_per_place(*table)) {
    // Durations come from the keys alone here; without a usable number both duration and position
    // are 0.
    const Times t = times_of(*table, *e);
    places.push_back({e->season, e->episode, e->fraction, t.duration,
                      static_cast<std::int64_t>(static_cast<double>(t.duration) * e->fraction + 0.5), e->updated});
  }
  return places;
}

std::optional<std::vector<std::string>> uc_watched_titles(std::string_view user, int profile) {
  const auto prefix = uc_prefix(user, profile);
  if (!prefix) return std::nullopt;
  auto table = load_all(user, profile, *prefix);
  if (!table) return std::nullopt;
  // Titles in the order of their newest watched place; a movie's place is watched, a
  // series' watched episodes are gathered for the test against its episode list.
  std::vector<std::string> order;
  std::set<std::string> movies;
  std::map<std::string, UsEpisodes> series;
  for (const uc_entry* e : newest_per_place(*table)) {
    // Just the newest record of a place is tested, so a film finished once and then started again
    // at 0.3 is not watched.
    if (e->fraction < UC_WATCHED_FRACTION) continue;
    // Places arrive newest first, so the first watched one fixes the title's rank and later ones
    // of the same series add nothing to `order`.
    if (std::find(order.begin(), order.end(), e->imdb) == order.end()) order.push_back(e->imdb);
    if (e->season == 0 && e->episode == 0)
      movies.insert(e->imdb);
    else
      series[e->imdb].emplace(e->season, e->episode);
  }
  const std::set<std::string> finished = us_watched_series(series);
  // Takes out the series with episodes left to watch; erasing keeps the remaining ids in their
  // order.
  std::erase_if(order, [&](const std::string& id) { return !movies.count(id) && !finished.count(id); });
  return order;
}

quor::json::Value uc_places_json(quor::json::Doc& doc, const std::vector<uc_place>& places) {
  quor::json::Value list(rapidjson::kArrayType);
  for (const uc_place& p : places) {
    quor::json::Value place(rapidjson::kObjectType);
    quor::json::add(place, "season", quor::json::Value(p.season), doc.alloc());
    quor::json::add(place, "episode", quor::json::Value(p.episode), doc.alloc());
    quor::json::add(place, "fraction", quor::json::Value(p.fraction), doc.alloc());
    quor::json::add(place, "position", quor::json::Value(p.position), doc.alloc());
    quor::json::add(place, "duration", quor::json::Value(p.duration), doc.alloc());
    quor::json::add(place, "updated", p.updated, doc.alloc());
    list.PushBack(place, doc.alloc());
  }
  return list;
}

quor::json::Value uc_ids_json(quor::json::Doc& doc, const std::vector<std::string>& ids) {
  quor::json::Value list(rapidjson::kArrayType);
  for (const std::string& id : ids) list.PushBack(doc.str(id), doc.alloc());
  return list;
}

std::optional<Value> quor_home_continue(quor::json::Doc* doc, std::string_view user_id, int profile) {
  if (!doc) return std::nullopt;
  uc_table table;
  // Without a user, or when loading fails, the shelf is an empty array; nullopt is kept for a
  // missing document.
  if (user_id.empty() || !uc_load(user_id, profile, table)) return Value(rapidjson::kArrayType);
  return uc_items(*doc, table, uc_limit());
}

}  // namespace quor::api
