// /login: GET draws the password form; POST (from a page of this site only) checks the password,
// sets the token cookie and sends the visitor on to "next" (a local path only). Wrong
// passwords are throttled per client address.
#include <ctime>
#include <string>

#include "web/core/form.h"
#include "web/core/quor.h"
#include "web/ui/login_page.h"

using namespace quor::web;

namespace {

[[noreturn]] void go_next(std::string_view next, std::string_view extra_headers = {}) {
  out_redirect(quor_link(quor_login_next(next)), extra_headers);
}

[[noreturn]] void form_page(std::string_view next, std::string_view error, int status,
                            std::string_view extra_header = {}) {
  sbuf sb;
  quor_login_page(sb, next, error);
  out_status(status);
  out_header(extra_header);
  out_header("Cache-Control: no-store");
  out_body("text/html; charset=utf-8", sb.view());
}

}  // namespace

int main() {
  quor_allow_methods("GET, HEAD, POST");
  if (quor_auth_mode() != QUOR_AUTH_PASSWORD) go_next(quor_query("next").value_or("/"));
  if (quor_post_refusal() == "method") {
    const std::string next = quor_query("next").value_or("/");
    if (quor_authenticated()) go_next(next);
    form_page(next, "", 200);
  }
  quor_require_same_site_post();
  const std::string body = quor_form_body();
  const std::string next = quor_form_field(body, "next").value_or("/");
  const std::string typed = quor_form_field(body, "password").value_or("");
  const std::string password = quor_config("QUOR_PASSWORD", "");
  if (password.empty()) form_page(next, "This server has no password set, so nobody can sign in.", 401);
  // The guess is counted before the password is compared: one that cannot be counted
  // would be a free guess, so it is refused.
  SignInAttempt attempt = quor_sign_in_attempt(std::time(nullptr));
  if (attempt.error()) form_page(next, *attempt.error(), 503);
  if (const auto wait = attempt.wait())
    form_page(next, "Too many wrong passwords from this address. Try again in " + std::to_string(*wait) + " seconds.",
              429, "Retry-After: " + std::to_string(*wait));
  if (!quor_ct_eq(typed, password)) form_page(next, "That password is not right. Try again.", 401);
  attempt.passed();
  sbuf cookie;
  quor_set_password_cookie(cookie, QUOR_LOGIN_MAX_AGE);
  go_next(next, quor_set_cookie_header(cookie.view()));
}
