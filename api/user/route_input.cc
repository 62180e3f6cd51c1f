/*
 * Reads user, title, method and numbers from the request and checks them strictly. The parsers
 * return none on bad text, while the u_require functions answer an error through quor_json_err,
 * which does not return, so the code after a refusal runs for accepted input only.
 */
#include "api/user/route_input.h"

#include <charconv>
#include <cmath>

#include "api/catalog/profile_catalogue.h"
#include "api/core/auth.h"
#include "api/core/config.h"
#include "api/core/request.h"
#include "api/core/response.h"
#include "api/user/util.h"
#include "common/text_ids.h"

namespace quor::api {

// from_chars stops at the first character that does not fit, so comparing `end` refuses "12abc".
// It also accepts "inf" and "nan", hence the isfinite check.
std::optional<double> u_parse_number(std::string_view text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "1.5" stops at the dot and is refused, and a value too large for 64 bits is reported through
// `ec`.
std::optional<std::int64_t> u_parse_count(std::string_view text, std::int64_t max) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < 0 || v > max) return std::nullopt;
  return v;
}

std::string u_require_user() {
  std::string user = quor_user_id();
  if (user.empty()) quor_json_err(401, "no_user", "this identity carries no userId (run dravel-quor login)");
  if (!u_user_key_ok(user)) quor_json_err(400, "bad_user", U_USER_KEY_REFUSAL);
  return user;
}

std::string u_require_title() {
  std::string id = quor_query("id", 64).value_or("");
  if (!u_imdb_ok(id)) quor_json_err(400, "bad_id", "id must be a title id such as tt0111161");
  return id;
}

void u_require_profile_title(std::string_view id) {
  if (quor_is_imdb_id(id) && !profile_catalogue().allows(id))
    quor_json_err(404, "not_found", "this profile's catalogue has no title with the id " + std::string(id));
}

// Absent and empty both give `fallback`, which is returned without being checked against `max`.
std::int64_t u_require_count(std::string_view name, std::int64_t max, std::int64_t fallback) {
  const std::string text = quor_query(name, 32).value_or("");
  if (text.empty()) return fallback;
  const auto v = u_parse_count(text, max);
  if (!v)
    quor_json_err(400, "bad_request", std::string(name) + " must be a whole number from 0 to " + std::to_string(max));
  return *v;
}

// Compares whole words. For "GET POST" and the method POST, "GET" differs, four characters are
// dropped, and the last word, with no space after it, is the rest of the text.
std::string_view u_require_method(std::string_view allowed) {
  const std::string_view method = u_method();
  std::string_view rest = allowed;
  while (!rest.empty()) {
    const auto space = rest.find(' ');
    if (rest.substr(0, space) == method) return method;
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  quor_json_err(405, "method", std::string(method) + " is not allowed here (" + std::string(allowed) + ")");
}

// Authentication comes first, so a caller who is not signed in gets that refusal even when the
// method is wrong too.
UserRequest u_route_begin(std::string_view allowed) {
  quor_require_auth();
  const std::string_view method = u_require_method(allowed);
  std::string user = u_require_user();
  return {method, std::move(user), u_profile()};
}

// The returned reference points into `doc`, so it is usable only while `doc` lives. Callers add
// their own members after these two.
quor::json::Value& u_answer_begin(quor::json::Doc& doc, int profile) {
  auto& root = doc.set_object();
  quor::json::add(root, "ok", quor::json::Value(true), doc.alloc());
  quor::json::add(root, "profile", quor::json::Value(profile), doc.alloc());
  return root;
}

}  // namespace quor::api
