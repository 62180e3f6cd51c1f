// Shared helpers of the user features: member readers that accept both spellings the
// upstream services use ("email" or "Email"), per-user cache file names, query-value
// encoding, the key-value store's timestamp and field width, the title-id test, the profile number of a
// request, and the check that a user id can stand inside a store key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/core/request.h"
#include "common/json.h"

namespace quor::api {

// Profiles are numbered 0-64.
inline constexpr int U_PROFILE_MAX = QUOR_PROFILE_MAX;

// Member readers. `obj` may be null; an empty name is not looked up. When a member called
// `name` exists (a JSON null counts as absent), its value alone decides the result, even
// when it has the wrong type; only otherwise is `name2` looked up the same way.
std::string_view u_jstr(const quor::json::Value* obj, std::string_view name, std::string_view name2);
// Integers as they are, a real number as 0, a non-empty string's leading integer.
std::int64_t u_jint(const quor::json::Value* obj, std::string_view name, std::string_view name2, std::int64_t fallback);
// Any number, or a non-empty string's leading floating-point value.
double u_jnum(const quor::json::Value* obj, std::string_view name, std::string_view name2, double fallback);
bool u_jbool(const quor::json::Value* obj, std::string_view name, std::string_view name2);
// The member when it is an array, else null.
const quor::json::Value* u_jarr(const quor::json::Value* obj, std::string_view name, std::string_view name2);

// "<cache dir>/<name>-<hash of key>.json"; an empty name gives "c".
std::string u_cache_path(std::string_view name, std::string_view key);
// Now in the store's format: 100 ns ticks since 0001-01-01 UTC with bit 62 set.
std::int64_t u_binary_now();
std::int64_t u_binary_time(std::int64_t unix_seconds);
bool u_imdb_ok(std::string_view text);
// `text` as a store field of `width` bytes keeps it: width - 1 bytes at most, cut at a
// character boundary.
std::string_view u_field_cut(std::string_view text, std::size_t width);

// The profile number of this request: the "profile" parameter when it is a whole number
// 0-64; without one, QUOR_PROFILE_ID when that is 0-64, else 0. Any other "profile" is
// answered 400 (quor_request_profile).
int u_profile();
// The same rule over given texts, for callers and tests that have them at hand; none for a
// "profile" that is not a whole number 0-64.
std::optional<int> u_profile_from(std::string_view query_value, int configured);

// The request's method (REQUEST_METHOD), "GET" when unset.
std::string_view u_method();

// Store keys are split at "_", so a user id holding one would write keys that no reader
// can take apart again. Every key builder refuses such ids.
bool u_user_key_ok(std::string_view user);
inline constexpr std::string_view U_USER_KEY_REFUSAL =
    "this user id holds \"_\", which the store uses to separate key parts; no key can be written for it";

}  // namespace quor::api
