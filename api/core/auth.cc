/*
 * Decides whether a request may go on and whose it is. quor_require_auth is the entry: in password
 * mode it first runs the throttle, then quor_auth_check tests the request in the way the
 * configured mode asks, and a refusal is answered with 401. Separately, the identity is resolved
 * once from the environment, the configuration and a file, and then served by the three getters at
 * the end.
 */
#include "api/core/auth.h"

#include <strings.h>
#include <algorithm>

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <mutex>

#include "api/core/config.h"
#include "api/core/files.h"
#include "api/core/response.h"
#include "common/identity_file.h"
#include "common/json.h"
#include "common/password_token.h"
#include "common/sign_in_throttle.h"

namespace quor::api {

namespace {

// Keeps an unset variable (none) apart from one that is set but empty. The view points into the
// environment and is not a copy.
std::optional<std::string_view> env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string_view>(v) : std::nullopt;
}

std::string_view non_empty_env(const char* name) { return env(name).value_or(""); }

// The password itself in "Authorization: Bearer <password>".
std::optional<std::string_view> bearer(std::string_view header) {
  // The size is checked first, because a view need not end in a zero byte and the comparison reads
  // up to 7 characters.
  if (header.size() < 7 || ::strncasecmp(header.data(), "bearer ", 7) != 0) return std::nullopt;
  header.remove_prefix(7);
  while (!header.empty() && header.front() == ' ') header.remove_prefix(1);
  if (header.empty()) return std::nullopt;
  return header;
}

// A cookie has to pass twice: its token must be valid now, and it must not be among the signed-out
// ones recorded in the data directory.
bool cookie_passes(std::string_view cookie, std::string_view password) {
  return quor_password_token_valid(cookie, password, ::time(nullptr)) &&
         !quor_token_signed_out(quor_signed_out_path(quor_data_dir()), cookie);
}

// One right credential is enough: a wrong header does not end the check, and the cookie and then
// the Authorization header are still tried. Without a configured password nothing passes.
bool password_passes() {
  const auto password = quor_config("QUOR_PASSWORD");
  if (!password) return false;
  if (auto header = env("HTTP_X_QUOR_PASSWORD"); header && !header->empty() && ct_eq(header, *password)) return true;
  if (auto cookies = env("HTTP_COOKIE")) {
    if (auto cookie = quor_pw_cookie(*cookies); cookie && cookie_passes(*cookie, *password)) return true;
  }
  if (auto authorization = env("HTTP_AUTHORIZATION")) {
    if (auto given = bearer(*authorization); given && ct_eq(given, *password)) return true;
  }
  return false;
}

// A password sent in a header is a guess, throttled per local address like the web's
// sign-in (the counters live in the data directory that both daemons share). A valid
// cookie is no guess. Returns when the check may go on; answers a guess that must wait or
// cannot be counted, and lets a right one clear the address's count.
void password_gate() {
  const bool guess =
      !non_empty_env("HTTP_X_QUOR_PASSWORD").empty() || bearer(non_empty_env("HTTP_AUTHORIZATION")).has_value();
  if (!guess || !quor_config("QUOR_PASSWORD")) return;
  if (auto cookies = env("HTTP_COOKIE")) {
    // This return comes before the attempt is created, so a request with a valid cookie is not
    // held back by an address's earlier wrong guesses.
    if (auto cookie = quor_pw_cookie(*cookies); cookie && cookie_passes(*cookie, *quor_config("QUOR_PASSWORD"))) return;
  }
  SignInAttempt attempt(quor_throttle_dir(quor_data_dir()), "api " + std::string(non_empty_env("REMOTE_ADDR")),
                        ::time(nullptr));
  if (attempt.error()) quor_json_err(503, "unavailable", *attempt.error());
  if (const auto wait = attempt.wait()) {
    std::string answer = quor_json_err_response(
        429, "too_many_attempts",
        "Too many wrong passwords from this address. Try again in " + std::to_string(*wait) + " seconds.");
    // The extra header goes right after the first line break, which puts it between the status
    // line and the other headers.
    answer.insert(answer.find("\r\n") + 2, "Retry-After: " + std::to_string(*wait) + "\r\n");
    quor_send_and_exit(answer);
  }
  // Only a right password clears the count. The result is not passed on; quor_auth_check tests the
  // same credentials again.
  if (password_passes()) attempt.passed();
}

std::string cut(std::string_view text, std::size_t max) { return std::string(text.substr(0, max)); }

// Fills only what is still empty, so values found earlier win over the file.
void read_identity_file(const std::string& data_dir, QuorIdentity& id) {
  const auto stored = identity_file_read(data_dir + "/identity.json");
  if (!stored) return;
  if (id.user.empty()) id.user = stored->user_id;
  if (id.email.empty()) id.email = stored->email;
  if (id.name.empty()) id.name = stored->name;
}

// Resolved on the first call and kept for the life of the process, so later changes to the
// environment or the file do not show. call_once lets threads arrive together.
const QuorIdentity& identity() {
  static std::once_flag once;
  static QuorIdentity id;
  std::call_once(once, [] { id = quor_identity_resolve(quor_data_dir()); });
  return id;
}

}  // namespace

// An unknown mode counts as "jwt". Literals are returned because a view of the local `mode` would
// dangle.
std::string_view quor_auth_mode_name() {
  const std::string mode = quor_config("QUOR_AUTH", "jwt");
  if (mode == "password") return "password";
  if (mode == "none") return "none";
  return "jwt";
}

bool quor_auth_check() {
  const std::string_view mode = quor_auth_mode_name();
  if (mode == "none") return true;
  if (mode == "password") return password_passes();
  // An unset variable compares unequal to "1", so it refuses.
  return env("X_AUTHENTICATED") == "1";
}

void quor_require_auth() {
  // The gate must come before the check, or a guess would be tested without being counted.
  if (quor_auth_mode_name() == "password") password_gate();
  if (quor_auth_check()) return;
  quor_json_err(401, "unauthorized",
                quor_auth_mode_name() == "password" ? QUOR_AUTH_PASSWORD_REFUSAL : QUOR_AUTH_JWT_REFUSAL);
}

// Differences are gathered with OR and the loop has no early exit, so the time taken does not tell
// where the first one lies. Unequal lengths set `diff` to 1 at the start, and no later step can
// clear it. A missing value equals nothing, not even another missing one.
bool ct_eq(std::optional<std::string_view> a, std::optional<std::string_view> b) {
  if (!a || !b) return false;
  volatile unsigned char diff = a->size() != b->size() ? 1 : 0;
  const std::size_t n = std::min(a->size(), b->size());
  for (std::size_t i = 0; i < n; ++i) diff = diff | static_cast<unsigned char>((*a)[i] ^ (*b)[i]);
  return diff == 0;
}

// In "a=1; quor_pw=xyz" the first round reads the name "a" and moves past the semicolon; the
// second skips the space and returns "xyz". The first cookie of that name decides, even when its
// value is empty.
std::optional<std::string> quor_pw_cookie(std::string_view header) {
  std::size_t pos = 0;
  while (true) {
    while (pos < header.size() && (header[pos] == ' ' || header[pos] == ';')) ++pos;
    if (pos >= header.size()) return std::nullopt;
    const std::size_t eq = header.find('=', pos);
    if (eq == std::string_view::npos) return std::nullopt;
    const std::size_t end = header.find(';', eq + 1);
    const std::string_view name = header.substr(pos, eq - pos);
    if (name == "quor_pw") {
      std::string_view value =
          header.substr(eq + 1, end == std::string_view::npos ? std::string_view::npos : end - eq - 1);
      value = value.substr(0, QUOR_PW_COOKIE_MAX);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.remove_suffix(1);
      if (value.empty()) return std::nullopt;
      return std::string(value);
    }
    if (end == std::string_view::npos) return std::nullopt;
    pos = end + 1;
  }
}

QuorIdentity quor_identity_resolve(const std::string& data_dir) {
  QuorIdentity id;
  // The X_USER variables are read in jwt mode only; in the other modes they are ignored.
  if (quor_auth_mode_name() == "jwt") {
    id.user = cut(non_empty_env("X_USER_ID"), IDENTITY_USER_MAX);
    id.email = cut(non_empty_env("X_USER_EMAIL"), IDENTITY_TEXT_MAX);
  }
  if (id.user.empty()) id.user = cut(quor_config("QUOR_USER_ID", ""), IDENTITY_USER_MAX);
  // A missing email alone is reason enough to read the file, and its name is then taken too. When
  // user and email are both known the file is not opened and the name becomes the email.
  if (id.user.empty() || id.email.empty()) read_identity_file(data_dir, id);
  if (id.name.empty()) id.name = id.email.empty() ? "guest" : id.email;
  return id;
}

std::string quor_user_id() { return identity().user; }
std::string quor_user_email() { return identity().email; }
const std::string& quor_display_name() { return identity().name; }

}  // namespace quor::api
