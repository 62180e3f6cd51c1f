/*
 * Turns loosely typed JSON members and request values into the plain types the user features work
 * with. The JSON readers share one lookup, which settles on a single value for a pair of names,
 * and then test that value's type to choose between a result and a fallback. Other functions adapt
 * the core cache, profile and title-id calls, or convert Unix seconds to store ticks.
 */
#include "api/user/util.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/request.h"
#include "api/core/text.h"
#include "api/core/two_names.h"
#include "common/text_codec.h"
#include "common/utf8.h"

namespace quor::api {

namespace {

using quor::json::Value;

// The value that decides a two-name lookup, or null when neither name is present.
const Value* member(const Value* obj, std::string_view name, std::string_view name2) {
  return obj ? two_names(*obj, name, name2) : nullptr;
}

}  // namespace

std::string_view u_jstr(const Value* obj, std::string_view name, std::string_view name2) {
  const Value* v = member(obj, name, name2);
  // The view points into the parsed document, so it must not outlive it.
  return v && v->IsString() ? quor::json::as_view(*v) : std::string_view();
}

std::int64_t u_jint(const Value* obj, std::string_view name, std::string_view name2, std::int64_t fallback) {
  const Value* v = member(obj, name, name2);
  if (!v) return fallback;
  if (v->IsInt64()) return v->GetInt64();
  if (v->IsUint64()) return static_cast<std::int64_t>(v->GetUint64());
  // Integers were returned above, so a number that gets here is real, such as 1.5, and gives 0,
  // not the fallback.
  if (v->IsNumber()) return 0;
  // Parsing stops at the first non-digit: "42abc" gives 42, and "abc" gives 0, not the fallback.
  if (v->IsString() && v->GetStringLength() > 0) return std::strtoll(v->GetString(), nullptr, 10);
  return fallback;
}

double u_jnum(const Value* obj, std::string_view name, std::string_view name2, double fallback) {
  const Value* v = member(obj, name, name2);
  if (!v) return fallback;
  if (v->IsNumber()) return v->GetDouble();
  if (v->IsString() && v->GetStringLength() > 0) return std::strtod(v->GetString(), nullptr);
  return fallback;
}

bool u_jbool(const Value* obj, std::string_view name, std::string_view name2) {
  const Value* v = member(obj, name, name2);
  return v && v->IsTrue();
}

const Value* u_jarr(const Value* obj, std::string_view name, std::string_view name2) {
  const Value* v = member(obj, name, name2);
  return v && v->IsArray() ? v : nullptr;
}

std::string u_cache_path(std::string_view name, std::string_view key) {
  return quor_cache_path(name.empty() ? std::string_view("c") : name, key);
}

std::int64_t u_binary_time(std::int64_t unix_seconds) {
  // One second is 10,000,000 ticks, and 621355968000000000 is the tick count at Unix second 0.
  // Present-day counts stay far below bit 62, so the OR merely adds the mark.
  return (unix_seconds * 10000000LL + 621355968000000000LL) | 0x4000000000000000LL;
}

std::int64_t u_binary_now() { return u_binary_time(static_cast<std::int64_t>(std::time(nullptr))); }

bool u_imdb_ok(std::string_view text) { return quor_is_imdb_id(text); }

std::optional<int> u_profile_from(std::string_view query_value, int configured) {
  return quor_profile_from(query_value, configured);
}

std::string_view u_field_cut(std::string_view text, std::size_t width) { return utf8_cut(text, width - 1); }

int u_profile() { return quor_request_profile(); }

std::string_view u_method() {
  const char* method = std::getenv("REQUEST_METHOD");
  // A variable that is set but empty counts as unset.
  return method && *method ? method : "GET";
}

bool u_user_key_ok(std::string_view user) { return !user.empty() && user.find('_') == std::string_view::npos; }

}  // namespace quor::api
