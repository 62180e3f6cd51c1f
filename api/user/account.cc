/*
 * Fetches a user's account reply, from the cache or the service, reduces it to a bounded
 * ua_account and writes that out as JSON members. A load clears the caller's account, checks the
 * user id, fetches, judges the HTTP status and only then parses into a separate object, which
 * replaces the caller's on success. Deleted profiles and inactive memberships are dropped while
 * reading but still counted. Member lookups pass two spellings, camelCase and PascalCase, so a
 * reply in either style can be read.
 */
#include "api/user/account.h"

#include <algorithm>

#include "api/core/auth.h"
#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/two_names.h"
#include "api/core/upstream.h"
#include "api/user/util.h"
#include "common/json.h"
#include "common/text_codec.h"
#include "common/utf8.h"

namespace quor::api {

namespace {

using quor::json::Value;

// At most width - 1 bytes, never ending inside a UTF-8 sequence (a cut sequence would make
// the account's JSON answer unwritable).
std::string cut(std::string_view text, std::size_t width) { return std::string(utf8_cut(text, width - 1)); }

UaLoad failure(int code, std::string message) { return UaLoad{code, std::move(message), false}; }

// The reply for `user_id`: the cache file while fresh, else the service. Only an account
// object is kept; any other reply is the service's failure.
QuorCacheReply fetch(const std::string& user_id) {
  // The id comes from an identity file; encoded, it cannot add parameters to the request.
  const std::string path = "/api/AAA/GetUserInfos?userId=" + percent_encode(user_id);
  return quor_cache_fetch(QuorCacheFetch{.path = path,
                                         .key = user_id,
                                         .limit_setting = "QUOR_USER_TTL",
                                         .limit_default = 60,
                                         .prefix = "user",
                                         .shape = QuorShape::object,
                                         .whole = ua_reply_whole});
}

// Adds to what the account already holds, so the caller passes one with an empty list and a zero
// count. The count is raised before the filter: with 20 active memberships in the reply,
// membership_seen is 20 and 16 are kept.
void read_memberships(const Value* list, ua_account& account) {
  if (!list) return;
  for (const Value& m : list->GetArray()) {
    if (!m.IsObject()) continue;
    ++account.membership_seen;
    if (!u_jbool(&m, "isActive", "IsActive") || account.memberships.size() >= UA_MEMBERSHIPS_MAX) continue;
    ua_membership out;
    out.type = static_cast<std::int32_t>(u_jint(&m, "type", "Type", 0));
    out.name = cut(u_jstr(&m, "name", "Name"), 96);
    out.expiration = cut(u_jstr(&m, "expiration", "Expiration"), 40);
    account.memberships.push_back(std::move(out));
  }
}

void read_profiles(const Value* list, ua_account& account) {
  if (!list) return;
  for (const Value& p : list->GetArray()) {
    if (!p.IsObject()) continue;
    ++account.profile_seen;
    // Deleted profiles have been counted by now: a reply with three profiles, one of them deleted,
    // gives profile_seen 3 and two kept.
    if (u_jbool(&p, "deleted", "Deleted") || account.profiles.size() >= UA_PROFILES_MAX) continue;
    ua_profile out;
    out.id = static_cast<std::int32_t>(u_jint(&p, "id", "Id", 0));
    out.name = cut(u_jstr(&p, "name", "Name"), 96);
    const std::string_view poster = u_jstr(&p, "poster", "Poster");
    // The prefix test is case-sensitive; a poster that fails it leaves the field empty, and the
    // profile is kept.
    if (poster.starts_with("https://")) out.poster = cut(poster, 512);
    out.enabled = u_jbool(&p, "isEnabled", "IsEnabled") ? 1 : 0;
    account.profiles.push_back(std::move(out));
  }
  std::sort(account.profiles.begin(), account.profiles.end(),
            [](const ua_profile& a, const ua_profile& b) { return profile_cmp(a, b) < 0; });
}

}  // namespace

// Passed to the cache fetch as its test of a reply. One identifying text is enough and absent
// lists are fine: {"userId":"7"} passes, while {"userId":7} alone fails because the id is not a
// string, and {"userId":"7","profiles":{}} fails because the list is an object.
bool ua_reply_whole(const Value& root) {
  if (!root.IsObject()) return false;
  const Value* user = two_names(root, "userId", "UserId");
  const Value* email = two_names(root, "email", "Email");
  const auto text = [](const Value* v) { return v && v->IsString() && v->GetStringLength() > 0; };
  if (!text(user) && !text(email)) return false;
  for (const auto& [first, second] : {std::pair{"memberships", "Memberships"}, std::pair{"profiles", "Profiles"}}) {
    const Value* list = two_names(root, first, second);
    if (list && !list->IsArray()) return false;
  }
  return true;
}

// Both failures return before the first write, so they leave the account as it was. On success the
// texts are overwritten but the lists and counts grow, so parsing twice into one account would
// double its entries.
UaLoad ua_parse(std::string_view body, ua_account& account) {
  const auto doc = quor::json::Doc::parse(body);
  if (!doc) return failure(-2, "dpimdb reply is not JSON");
  const Value& root = doc->root();
  if (!root.IsObject()) return failure(-2, "dpimdb reply is not an account");
  account.email = cut(u_jstr(&root, "email", "Email"), 256);
  account.display_name = cut(u_jstr(&root, "displayName", "DisplayName"), 256);
  read_memberships(u_jarr(&root, "memberships", "Memberships"), account);
  read_profiles(u_jarr(&root, "profiles", "Profiles"), account);
  return {};
}

// After a failure the account holds nothing but the user id, or nothing at all when the id was
// empty.
UaLoad ua_load_for(std::string_view user_id, ua_account& account) {
  account = ua_account{};
  if (user_id.empty()) return failure(-1, "this identity carries no userId");
  account.user_id = cut(user_id, 64);

  const QuorCacheReply reply = fetch(account.user_id);
  if (!reply.body && reply.status == 0) return failure(-2, "dpimdb unreachable (http 0)");
  if (reply.status != 200) {
    const std::string message = "dpimdb answered http " + std::to_string(reply.status) + " for this account";
    // A 404 gives -3 and a 500 gives -2, so a caller can tell a refused account from a failing
    // service.
    return failure(reply.status == 400 || reply.status == 404 ? -3 : -2, message);
  }
  ua_account parsed;
  // ua_parse does not set the user id, so it is carried over before the whole object is moved to
  // the caller.
  parsed.user_id = account.user_id;
  UaLoad result = ua_parse(reply.body.value_or(""), parsed);
  if (!result.ok()) return result;
  account = std::move(parsed);
  result.from_cache = reply.from_cache;
  return result;
}

UaLoad ua_load(ua_account& account) { return ua_load_for(quor_user_id(), account); }

// The views point at string literals, so they stay valid for the whole run; other types give an
// empty view.
std::string_view ua_membership_desc(int type) {
  if (type == 1) return "Thanks for being a Premium member";
  if (type == 999) return "Thanks for being a Supreme member";
  return {};
}

int ua_profile_count_enabled(const ua_account* account) {
  if (!account) return 0;
  return static_cast<int>(std::count_if(account->profiles.begin(), account->profiles.end(),
                                        [](const ua_profile& p) { return p.enabled != 0; }));
}

// Enabled flags are compared as yes or no, so an enabled profile with id 9 comes before a disabled
// one with id 2. The ids are compared, not subtracted, which could overflow.
int profile_cmp(const ua_profile& a, const ua_profile& b) {
  if ((a.enabled != 0) != (b.enabled != 0)) return a.enabled != 0 ? -1 : 1;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

void ua_to_json(quor::json::Doc& doc, Value& root, const ua_account& account) {
  auto& a = doc.alloc();
  quor::json::add(root, "user_id", account.user_id, a);
  quor::json::add(root, "email", account.email, a);
  quor::json::add(root, "display_name", account.display_name, a);
  Value memberships(rapidjson::kArrayType);
  for (const ua_membership& m : account.memberships) {
    Value item(rapidjson::kObjectType);
    quor::json::add(item, "type", Value(m.type), a);
    quor::json::add(item, "name", m.name, a);
    quor::json::add(item, "active", Value(m.active != 0), a);
    quor::json::add(item, "expiration", m.expiration, a);
    quor::json::add(item, "description", ua_membership_desc(m.type), a);
    // PushBack moves the item and leaves it null, so each round builds a new one.
    memberships.PushBack(item, a);
  }
  quor::json::add(root, "memberships", std::move(memberships), a);
  Value profiles(rapidjson::kArrayType);
  for (const ua_profile& p : account.profiles) {
    Value item(rapidjson::kObjectType);
    quor::json::add(item, "id", Value(p.id), a);
    quor::json::add(item, "name", p.name, a);
    quor::json::add(item, "poster", p.poster, a);
    quor::json::add(item, "enabled", Value(p.enabled != 0), a);
    profiles.PushBack(item, a);
  }
  quor::json::add(root, "profiles", std::move(profiles), a);
  quor::json::add(root, "membership_seen", Value(static_cast<std::uint64_t>(account.membership_seen)), a);
  quor::json::add(root, "profile_seen", Value(static_cast<std::uint64_t>(account.profile_seen)), a);
  // Counts the kept profiles only, whereas the two "seen" numbers describe the reply and can
  // exceed the lengths of the arrays above.
  quor::json::add(root, "profiles_enabled", Value(ua_profile_count_enabled(&account)), a);
}

}  // namespace quor::api
