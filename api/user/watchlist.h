// The watchlist: one key-value record per user, profile and title,
// "SMF_Watchlist_<user>_<profile>_<title>", whose value is the time of adding in the
// store's tick format. Listing, adding and removing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace quor::api {

inline constexpr std::size_t UW_WATCHLIST_MAX = 2048;
// How long a caller may reuse a list of watchlist ids without asking again: a change made
// elsewhere shows within seconds (the web drops its copy when it makes one itself).
inline constexpr long long UW_WATCHLIST_CLIENT_MAX_AGE = 5;

struct uw_watchlist_item {
  std::string imdb;     // at most 15 bytes
  std::string value;    // the time of adding, at most 39 bytes
  std::string updated;  // "recordUpdated", at most 39 bytes
};

struct uw_watchlist {
  std::vector<uw_watchlist_item> items;  // at most 2048, in the store's order
};

// "SMF_Watchlist_<user>_<profile>_<imdb>"; without a title id, the profile's listing
// prefix "SMF_Watchlist_<user>_<profile>_" (with the closing "_", so that profile 1 does
// not take in profiles 10-19). None for a user id that cannot stand in a key.
std::optional<std::string> uw_watchlist_key(std::string_view user, int profile, std::string_view imdb);

// Reads a listing reply: only keys of exactly this user and profile that end in a title id.
void uw_watchlist_read(const quor::json::Value& records, std::string_view user, int profile, uw_watchlist& table);
// True when the store answered with a list (also empty, also 404).
bool uw_watchlist_load(std::string_view user, int profile, uw_watchlist& table);
// True when the store answered 200.
bool uw_watchlist_add(std::string_view user, int profile, std::string_view imdb);
// True when the store answered 200 or 404 (not on the list counts as removed). Removes
// that one key: longer title ids that begin with the same digits stay.
bool uw_watchlist_remove(std::string_view user, int profile, std::string_view imdb);

// The items newest first: by adding time (a larger tick count is newer), then by
// "recordUpdated".
void uw_watchlist_sort(uw_watchlist& table);

// The cards of the items, in their order, each with "added" (the item's value).
quor::json::Value uw_watchlist_cards(quor::json::Doc& doc, const uw_watchlist& table);

// Cards on the home page's watchlist shelf.
inline constexpr std::size_t UW_HOME_SHELF_MAX = 40;
// The home page's watchlist shelf: the newest `max` cards of the profile's watchlist; none
// without a user or when the store did not list it.
std::optional<quor::json::Value> uw_watchlist_shelf(quor::json::Doc& doc, std::string_view user, int profile,
                                                    std::size_t max);

}  // namespace quor::api
