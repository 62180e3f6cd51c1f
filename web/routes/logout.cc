// /logout: POST (from this site only) ends the visitor's sign-in token for good and
// removes the cookie, then sends the visitor to the sign-in page (or says that it could not). GET only offers the
// button, so a link or image elsewhere cannot sign anybody out.
#include <ctime>

#include "common/password_token.h"
#include "web/core/quor.h"
#include "web/ui/login_page.h"
#include "web/ui/page.h"
#include "web/ui/ui.h"

using namespace quor::web;

int main() {
  quor_allow_methods("GET, HEAD, POST");
  if (quor_post_refusal() == "method") {
    sbuf sb;
    quor_logout_page(sb);
    quor_page_emit(&sb);
  }
  quor_require_same_site_post();
  // A token that cannot be put on the list would keep working: the visitor is told so and
  // keeps the cookie, rather than being shown a sign-out that did not happen.
  if (const auto token = quor_cookie("quor_pw", 256);
      token && quor_password_credential() == QuorCredential::cookie &&
      !quor_token_sign_out(quor_signed_out_path(quor_web_data_dir()), *token, std::time(nullptr)))
    quor_error_page(500,
                    "Signing out could not be recorded on this server, so this sign-in still works. "
                    "Try again later, or ask the owner to free space in its data directory.");
  out_redirect(quor_link("/login"), quor_set_cookie_header(quor_clear_password_cookie()));
}
