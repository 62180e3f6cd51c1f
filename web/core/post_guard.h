// The rules for the web front's own state-changing forms (watchlist, profile, continue
// watching, settings): POST only, and only from a page of this site, told by the Origin
// header or, without one, the Referer. Their answers: back to a same-site page, or JSON
// for the page script. Cookies they set are SameSite=Lax.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quor::web {

// The request's method (REQUEST_METHOD; "GET" without one): routes that answer a page and
// a form choose by it.
std::string_view quor_request_method();
// Ends the process with 405 and "Allow: <allow>" unless the request's method is one of
// `allow` ("GET, HEAD" or "GET, HEAD, POST"): a route answers only the methods it takes, so
// that a PUT or DELETE is never mistaken for a GET.
void quor_allow_methods(std::string_view allow);
// Why this request may not change state, or none when it may: "method" when it is not a
// POST, "origin" when neither Origin nor Referer names this site.
std::optional<std::string> quor_post_refusal();
// Ends the process with 405 or 403 (JSON for the script, else a page) unless the request
// passes quor_post_refusal.
void quor_require_same_site_post();
// The opening of a signed-in visitor's form route: binary output, the sign-in gate and the
// same-site POST rule; returns the form's body.
std::string quor_signed_in_form_post();

// The "scheme://host[:port]" authority part (host[:port], lower case) of an address; ""
// when it has none.
std::string quor_url_authority(std::string_view url);

// Whether the page script asked (Accept: application/json) rather than a plain form.
bool quor_wants_script_answer();

// "Set-Cookie: name=value; Path=<prefix or />; Max-Age=n; HttpOnly; SameSite=Lax\r\n";
// a Max-Age of 0 removes the cookie.
std::string quor_cookie_line(std::string_view name, std::string_view value, int max_age);
// "Set-Cookie: <attributes>\r\n" for a cookie's attribute line, whether or not the line
// ends in a newline (quor_set_password_cookie ends its line with one).
std::string quor_set_cookie_header(std::string_view attributes);

// The visitor's profile: the "quor_profile" cookie when it is a number 0-64.
std::optional<int> quor_profile_cookie();
inline constexpr int QUOR_PROFILE_COOKIE_AGE = 365 * 24 * 3600;

}  // namespace quor::web
