/*
 * Keeps a profile's watchlist as one key-value record per title and turns it into cards. Keys are
 * built in one place, and the listing prefix is the same key with an empty title id. Loading
 * fetches by that prefix and filters the records; the shelf then sorts, cuts and renders them, in
 * that order. User and title ids are checked before a request is made, so bad input returns early.
 */
#include "api/user/watchlist.h"

#include <algorithm>
#include <cstdlib>

#include "api/user/store.h"
#include "api/user/user_cards.h"
#include "api/user/util.h"

namespace quor::api {

namespace {

using quor::json::Value;

// Tick counts of equal length compare as text; a shorter one is older.
bool newer(const uw_watchlist_item& a, const uw_watchlist_item& b) {
  if (a.value.size() != b.value.size()) return a.value.size() > b.value.size();
  if (a.value != b.value) return a.value > b.value;
  // Two equal items give false both ways, as std::stable_sort requires, and so keep the store's
  // order.
  return a.updated > b.updated;
}

}  // namespace

std::optional<std::string> uw_watchlist_key(std::string_view user, int profile, std::string_view imdb) {
  // The title id is not checked here, since an empty one is valid for listing; adding and removing
  // check it themselves.
  if (!u_user_key_ok(user)) return std::nullopt;
  return "SMF_Watchlist_" + std::string(user) + "_" + std::to_string(profile) + "_" + std::string(imdb);
}

void uw_watchlist_read(const Value& records, std::string_view user, int profile, uw_watchlist& table) {
  if (!records.IsArray()) return;
  const auto prefix = uw_watchlist_key(user, profile, "");
  if (!prefix) return;
  for (const Value& record : records.GetArray()) {
    // The limit counts items kept, not records seen. Items are appended, so the caller clears the
    // table first.
    if (table.items.size() >= UW_WATCHLIST_MAX) break;
    if (!record.IsObject()) continue;
    const std::string_view key = u_jstr(&record, "key", "Key");
    // The store lists by prefix: keep exactly "<prefix><title id>".
    if (!key.starts_with(*prefix)) continue;
    const std::string_view imdb = key.substr(prefix->size());
    if (imdb.size() > 15 || !u_imdb_ok(imdb)) continue;
    table.items.push_back({std::string(imdb), std::string(u_field_cut(kv_value_text(record), 40)),
                           std::string(u_field_cut(u_jstr(&record, "recordUpdated", "RecordUpdated"), 40))});
  }
}

bool uw_watchlist_load(std::string_view user, int profile, uw_watchlist& table) {
  // Cleared before anything can fail, so a false result leaves an empty table and not the previous
  // list.
  table.items.clear();
  const auto prefix = uw_watchlist_key(user, profile, "");
  if (!prefix) return false;
  const QuorHttpReply reply = kv_starts_with(*prefix);
  if (reply.status == 404) return true;
  const auto records = kv_records(reply);
  if (!records) return false;
  uw_watchlist_read(records->root(), user, profile, table);
  return true;
}

bool uw_watchlist_add(std::string_view user, int profile, std::string_view imdb) {
  if (!u_imdb_ok(imdb)) return false;
  const auto key = uw_watchlist_key(user, profile, imdb);
  return key && kv_set(*key, std::to_string(u_binary_now()));
}

bool uw_watchlist_remove(std::string_view user, int profile, std::string_view imdb) {
  // An empty id has to stop here: the key built from it would be the bare listing prefix.
  if (!u_imdb_ok(imdb)) return false;
  const auto key = uw_watchlist_key(user, profile, imdb);
  if (!key) return false;
  const int status = kv_remove(*key);
  return status == 200 || status == 404;
}

void uw_watchlist_sort(uw_watchlist& table) { std::stable_sort(table.items.begin(), table.items.end(), newer); }

// The cards are allocated from doc, which must outlive the returned array. PushBack moves the
// card, leaving the local one null.
Value uw_watchlist_cards(quor::json::Doc& doc, const uw_watchlist& table) {
  std::vector<std::string> ids;
  for (const uw_watchlist_item& item : table.items) ids.push_back(item.imdb);
  const UserCards cards(ids);
  Value list(rapidjson::kArrayType);
  for (const uw_watchlist_item& item : table.items) {
    Value card = cards.card(doc, item.imdb);
    put_value(doc, card, "added", doc.str(item.value));
    list.PushBack(card, doc.alloc());
  }
  return list;
}

std::optional<Value> uw_watchlist_shelf(quor::json::Doc& doc, std::string_view user, int profile, std::size_t max) {
  uw_watchlist table;
  if (user.empty() || !uw_watchlist_load(user, profile, table)) return std::nullopt;
  // Sorting has to come before the cut, or the shelf would show the first titles in the store's
  // order instead of the newest. An empty watchlist gives an empty array, not nullopt.
  uw_watchlist_sort(table);
  if (table.items.size() > max) table.items.resize(max);
  return uw_watchlist_cards(doc, table);
}

}  // namespace quor::api
