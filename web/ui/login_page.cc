/*
 * Writes the sign-in and sign-out pages into the caller's buffer, each as a card between
 * quor_page_begin and quor_page_end. Fixed markup goes in through sb_puts, while the error text,
 * the return address and the links go through sb_html, so their quotes and angle brackets cannot
 * break the markup. Both forms post to addresses built by quor_link, which keeps them under the
 * path prefix.
 */
#include "web/ui/login_page.h"

#include "web/core/links.h"
#include "web/core/login_next.h"
#include "web/ui/page.h"

namespace quor::web {

void quor_login_page(sbuf& sb, std::string_view next, std::string_view error) {
  // The empty third argument leaves no section tab marked as current.
  quor_page_begin(sb, "Sign in \xE2\x80\x94 DRAVE+", "");
  sb_puts(sb, "<div class='login-wrap'><div class='login-card'>");
  quor_brand_mark(sb);
  sb_puts(sb, "<h1>Sign in</h1><p>Enter the password of this DRAVE+ server.</p>");
  if (!error.empty()) {
    sb_puts(sb, "<div class='login-err' role='alert'>");
    sb_html(sb, error);
    sb_puts(sb, "</div>");
  }
  sb_puts(sb, "<form method='post' action='");
  sb_html(sb, quor_link("/login"));
  sb_puts(sb, "'><input type='hidden' name='next' value='");
  // The address is filtered before the form carries it: "//evil" comes out as "/".
  sb_html(sb, quor_login_next(next));
  sb_puts(sb,
          "'><label for='password'>Password</label><input type='password' id='password' name='password' "
          "autocomplete='current-password' required autofocus><button class='quor-btn' type='submit'>Sign in</button>"
          "</form></div></div>");
  quor_page_end(sb);
}

void quor_logout_page(sbuf& sb) {
  quor_page_begin(sb, "Sign out \xE2\x80\x94 DRAVE+", "");
  sb_puts(sb, "<div class='login-wrap'><div class='login-card'>");
  quor_brand_mark(sb);
  sb_puts(sb, "<h1>Sign out</h1><p>Sign out of this DRAVE+ server in this browser?</p><form method='post' action='");
  sb_html(sb, quor_link("/logout"));
  sb_puts(sb, "'><button class='quor-btn' type='submit'>Sign out</button></form></div></div>");
  quor_page_end(sb);
}

}  // namespace quor::web
