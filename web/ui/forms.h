// POST forms drawn as one button: the hidden fields of the change and a pill button, for
// the web front's own state-changing routes (watchlist, profile, continue watching).
// They work without the page script; `form_class` lets a script take them over.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/sbuf.h"
#include "web/core/api_client.h"

namespace quor::web {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// <form class='quor-form FORM_CLASS' method='post' action='ACTION under the prefix'>,
// the hidden fields, then the button; `body` (already markup) is the button's content.
void quor_post_form_open(sbuf& sb, std::string_view action, const FormFields& fields, std::string_view form_class);
void quor_post_button(sbuf& sb, std::string_view action, const FormFields& fields, std::string_view text,
                      std::string_view icon, std::string_view variant, std::string_view form_class = "");

// This request's own path and query, the way back after a form; "/" when unusable.
std::string quor_back_here();
// A form's way back when it is a same-site path, else "/".
std::string quor_back_checked(std::string_view back);

// Ends the process with the error page for a form whose API call did not succeed: a
// visitor without a DRAVE+ identity is told how to sign in, a refused value is a 400, and
// anything else is a 502 about `what` ("the watchlist").
[[noreturn]] void quor_form_failed(bool answered, int status, std::string_view what);
// The answer of a form route that keeps a choice in a cookie (`cookie`, from
// quor_cookie_line): the cookie with `script_json` for the page script, else the cookie and
// back to the form's "back" ("/" without one).
[[noreturn]] void quor_form_cookie_answer(std::string_view body, std::string_view cookie, std::string_view script_json);
// The answer of a form route that passed its change to the API: the API's JSON for the
// page script; else back to the form's "back" (`fallback_back` without one) when the API
// made the change, or quor_form_failed.
[[noreturn]] void quor_form_api_answer(bool answered, const quor_api_result& api, std::string_view body,
                                       std::string_view what, std::string_view fallback_back);

}  // namespace quor::web
