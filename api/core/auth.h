// The access gate of the API routes and the identity of the signed-in user.
//
// QUOR_AUTH picks the mode: "password" (the launcher's choice: the web front passes the
// visitor's credential along with every call), "none" (everyone is let in), and anything
// else, the default included, "jwt" (the route server's own sign-in gate vouches through
// X_AUTHENTICATED). Every protected route calls quor_require_auth first.
//
// The identity (user id, e-mail, display name) comes from the route server's gate (jwt
// mode only), then QUOR_USER_ID, then the identity file in the data directory; it is
// resolved once per process, on the first getter call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quor::api {

inline constexpr std::string_view QUOR_AUTH_PASSWORD_REFUSAL =
    "a valid X-Quor-Password header or quor_pw cookie is required";
inline constexpr std::string_view QUOR_AUTH_JWT_REFUSAL = "sign in (the dravel-server JWT gate refused this request)";

inline constexpr std::size_t QUOR_PW_COOKIE_MAX = 255;

// The access mode's name: "jwt", "password" or "none" (the web's quor_auth_mode_name too).
std::string_view quor_auth_mode_name();
// Whether this request may be answered. Reads the environment and settings afresh.
bool quor_auth_check();
// Returns when quor_auth_check allows the request; otherwise answers 401 with the error
// envelope ("unauthorized" and the mode's message) and ends the process.
void quor_require_auth();

// Equal byte for byte, both present; the time taken depends only on the two lengths.
bool ct_eq(std::optional<std::string_view> a, std::optional<std::string_view> b);
// The value of the first "quor_pw" cookie of a Cookie header (cut to 255 bytes, trailing
// spaces and carriage returns removed), or none when absent or empty. A pair without "="
// before it hides it.
std::optional<std::string> quor_pw_cookie(std::string_view cookie_header);

struct QuorIdentity {
  std::string user;   // at most 127 bytes
  std::string email;  // at most 255 bytes
  std::string name;   // at most 255 bytes; never empty once resolved
};
// Resolves the identity from the environment, the settings and
// "<data_dir>/identity.json". The getters below call it once with quor_data_dir().
QuorIdentity quor_identity_resolve(const std::string& data_dir);

// Copies, as the web's getters of the same names give: "" when unknown.
std::string quor_user_id();
std::string quor_user_email();
const std::string& quor_display_name();  // the name, else the e-mail, else "guest"

}  // namespace quor::api
