// The web's access gate. QUOR_AUTH chooses the mode: "password" (a shared password whose
// token the sign-in page puts in the quor_pw cookie), "none", or "jwt" (the default: the
// route server's own sign-in gate vouches through X_AUTHENTICATED before the route runs;
// without it, nobody passes).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/sbuf.h"

namespace quor::web {

enum { QUOR_AUTH_JWT = 0, QUOR_AUTH_PASSWORD = 1, QUOR_AUTH_NONE = 2 };

// The page a refused visitor gets in "jwt" mode, where this site has no sign-in of its own.
inline constexpr std::string_view QUOR_JWT_REFUSAL =
    "This site signs visitors in through the route server, and it did not vouch for this request.\n"
    "To use the web front's own sign-in, run dravel-quor with a password (QUOR_AUTH=password).\n";

// The access mode (QUOR_AUTH_*), and its name: "jwt", "password" or "none" (the API's
// quor_auth_mode_name too).
int quor_auth_mode();
std::string_view quor_auth_mode_name();

// The value of cookie `name` in HTTP_COOKIE (first match, exact name), cut to
// `max_len` - 1 bytes; none when absent.
std::optional<std::string> quor_cookie(std::string_view name, std::size_t max_len);

// True when both texts are equal; the time taken does not depend on where they differ.
bool quor_ct_eq(std::string_view a, std::string_view b);

// Which credential of the password mode passes: a valid, unexpired, not signed-out token
// in the quor_pw cookie, else the password itself in the X-Quor-Password header.
enum class QuorCredential { none, cookie, header };
QuorCredential quor_password_credential();
// The credential that let the visitor through password_gate in this process; checked now
// (quor_password_credential) when the gate has not run.
QuorCredential quor_gate_credential();

// Whether the visitor may pass the gate.
bool quor_authenticated();
// Appends "quor_pw=<new token>; Path=<prefix or />; Max-Age=<n>; HttpOnly; SameSite=Lax\n",
// with "; Secure" before the line end when the request came over HTTPS.
void quor_set_password_cookie(sbuf& sb, int max_age);
// The Set-Cookie value that removes the password cookie.
std::string quor_clear_password_cookie();

// The whole refusal answer for a visitor who does not pass, or none when they pass:
// a JSON 401 when the query asks for JSON; in "password" mode a redirect to the sign-in
// page with the request path percent-encoded in "next"; in "jwt" mode a 401 page.
std::optional<std::string> quor_gate_refusal();
// Returns when the visitor may pass; otherwise answers the refusal and ends the process.
// The request does not change while the route runs, so the gate is checked once: later
// calls return at once (no second read of the signed-out list, no second counted guess).
void password_gate();
// password_gate for pages that need a signed-in visitor; returns the mode when they pass.
int quor_require_login();

std::string quor_user_id();
std::string quor_user_email();

}  // namespace quor::web
