// The sign-in page of the password mode: the form (the rule for where a signed-in visitor
// is sent next is web/core/login_next.h); and the sign-out page, whose one button posts the
// sign-out.
#pragma once

#include <string>
#include <string_view>

#include "common/password_token.h"
#include "common/sbuf.h"
#include "web/core/login_next.h"

namespace quor::web {

// Seconds the password cookie lives.
inline constexpr int QUOR_LOGIN_MAX_AGE = QUOR_TOKEN_MAX_AGE;

// The whole sign-in page; `error` non-empty draws the error line.
void quor_login_page(sbuf& sb, std::string_view next, std::string_view error);

// The whole sign-out page: a question and a button that posts to /logout (a GET only
// offers it, so a link elsewhere cannot sign anybody out).
void quor_logout_page(sbuf& sb);

}  // namespace quor::web
