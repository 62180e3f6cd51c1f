// The signed-in user's account: the catalogue service's record of the user, kept in the
// file cache for QUOR_USER_TTL seconds and reduced to the e-mail address, the active
// memberships and the profiles that are not deleted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace quor::api {

inline constexpr std::size_t UA_MEMBERSHIPS_MAX = 16;
inline constexpr std::size_t UA_PROFILES_MAX = 128;

struct ua_membership {
  std::int32_t type = 0;
  std::string name;         // at most 95 bytes
  std::int32_t active = 1;  // only active memberships are kept
  std::string expiration;   // as the service sends it, at most 39 bytes
};

struct ua_profile {
  std::int32_t id = 0;
  std::string name;    // at most 95 bytes
  std::string poster;  // an "https://" address (at most 511 bytes), else empty
  std::int32_t enabled = 0;
};

struct ua_account {
  std::string user_id;                     // at most 63 bytes
  std::string email;                       // at most 255 bytes
  std::string display_name;                // "displayName" of the reply, at most 255 bytes; empty when absent
  std::vector<ua_membership> memberships;  // at most 16, in reply order
  std::size_t membership_seen = 0;         // object elements of the reply's membership array
  std::vector<ua_profile> profiles;        // at most 128, enabled first, then by id
  std::size_t profile_seen = 0;
};

// What a load gives besides the account: 0 success, -1 no user id, -2 upstream
// unreachable or a reply that is not an account, -3 the service answered 400 or 404.
struct UaLoad {
  int code = 0;
  std::string message;
  bool from_cache = false;

  bool ok() const { return code == 0; }
};

// Loads the account of the signed-in user (quor_user_id).
UaLoad ua_load(ua_account& account);
// Loads the account of `user_id`.
UaLoad ua_load_for(std::string_view user_id, ua_account& account);
// Reads an account reply body into `account` (user_id untouched); a failure message when
// the body is not JSON or not an object.
UaLoad ua_parse(std::string_view body, ua_account& account);

// Whether an account reply is whole: an object naming the user (a non-empty "userId" or
// "email") whose "memberships" and "profiles", when present, are lists. {} or
// {"memberships":5} is not one: it is neither kept nor read, and counts as the service's
// failure, never as a guest without profiles.
bool ua_reply_whole(const quor::json::Value& root);

// "Thanks for being a Premium member" (1), "... Supreme member" (999), else "".
std::string_view ua_membership_desc(int type);
int ua_profile_count_enabled(const ua_account* account);
// Enabled before disabled, then ascending id; <0, 0, >0.
int profile_cmp(const ua_profile& a, const ua_profile& b);

// Appends the account's members to the object `root`: "user_id", "email", "display_name",
// "memberships"
// (type, name, active, expiration, description) and "profiles" (id, name, poster,
// enabled), then the counts "membership_seen", "profile_seen" and "profiles_enabled".
void ua_to_json(quor::json::Doc& doc, quor::json::Value& root, const ua_account& account);

}  // namespace quor::api
