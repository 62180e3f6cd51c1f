/*
 * Draws forms that post a change, and ends the requests those forms start. The drawing functions
 * write hidden fields and a button into the buffer; the answering ones finish with JSON for the
 * page script, a redirect or an error page. Both this page's own address and a posted "back" pass
 * through quor_back_checked before they are used as a way back.
 */
#include "web/ui/forms.h"

#include <cstdlib>

#include "web/core/form.h"
#include "web/core/links.h"
#include "web/core/login_next.h"
#include "web/core/out.h"
#include "web/core/post_guard.h"
#include "web/ui/ui.h"

namespace quor::web {

// Leaves the form element open: the caller adds the content and the closing tag, as
// quor_post_button does.
void quor_post_form_open(sbuf& sb, std::string_view action, const FormFields& fields, std::string_view form_class) {
  sb_puts(sb, "<form class='quor-form");
  if (!form_class.empty()) {
    sb_puts(sb, " ");
    sb_html(sb, form_class);
  }
  sb_puts(sb, "' method='post' action='");
  sb_html(sb, quor_link(action));
  sb_puts(sb, "'>");
  for (const auto& [name, value] : fields) {
    sb_puts(sb, "<input type='hidden' name='");
    sb_html(sb, name);
    sb_puts(sb, "' value='");
    sb_html(sb, value);
    sb_puts(sb, "'>");
  }
}

void quor_post_button(sbuf& sb, std::string_view action, const FormFields& fields, std::string_view text,
                      std::string_view icon, std::string_view variant, std::string_view form_class) {
  quor_post_form_open(sb, action, fields, form_class);
  sb_puts(sb, "<button class='quor-btn");
  if (!variant.empty()) {
    sb_puts(sb, " ");
    sb_html(sb, variant);
  }
  sb_puts(sb, "' type='submit'>");
  quor_icon(sb, icon);
  sb_html(sb, text);
  sb_puts(sb, "</button></form>");
}

// The first case that fits ends the process. A 401 from the API turns into a 403 because this
// server lacks the sign-in, not the visitor.
void quor_form_failed(bool answered, int status, std::string_view what) {
  if (answered && status == 401)
    quor_error_page(403, "This server is not signed in to DRAVE+, so there is no " + std::string(what) +
                             " to change. Run \"dravel-quor login\" on the machine that runs it.");
  if (answered && status == 400) quor_error_page(400, "That is not a title that can be added or removed.");
  quor_error_page(502, "DRAVE+ could not change " + std::string(what) + " just now. Try again in a moment.");
}

void quor_form_api_answer(bool answered, const quor_api_result& api, std::string_view body, std::string_view what,
                          std::string_view fallback_back) {
  if (quor_wants_script_answer()) quor_out_json_passthrough(quor_http_resp{answered ? api.status : 0, api.body});
  if (!answered || api.status != 200) quor_form_failed(answered, api.status, what);
  // Reached only after a 200. The fallback replaces a missing field; a "back" that is present but
  // unusable leads to "/" instead.
  out_redirect(quor_link(quor_back_checked(quor_form_field(body, "back").value_or(std::string(fallback_back)))));
}

void quor_form_cookie_answer(std::string_view body, std::string_view cookie, std::string_view script_json) {
  if (quor_wants_script_answer()) {
    // The redirect below takes the cookie line whole, while out_header gets it without its last
    // two characters, so those two must not belong to the value.
    out_header(cookie.substr(0, cookie.size() - 2));
    out_json_raw(200, script_json);
  }
  out_redirect(quor_link(quor_back_checked(quor_form_field(body, "back").value_or("/"))), cookie);
}

std::string quor_back_checked(std::string_view back) { return quor_login_next(back); }

std::string quor_back_here() {
  const char* uri = std::getenv("REQUEST_URI");
  return quor_back_checked(uri ? uri : "/");
}

}  // namespace quor::web
