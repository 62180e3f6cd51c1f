// GET /logout: removes the password cookie and sends the visitor to the sign-in page.
#include "web/core/quor.h"

using namespace quor::web;

int main() {
  quor_win_binary_stdio();
  out_redirect(quor_link("/login"), "Set-Cookie: " + quor_clear_password_cookie() + "\r\n");
}
