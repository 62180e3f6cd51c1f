// The sign-in page of the password mode: the form, and the rule for where a signed-in
// visitor is sent next.
#pragma once

#include <string>
#include <string_view>

#include "common/password_token.h"
#include "common/sbuf.h"

namespace quor::web {

// Seconds the password cookie lives.
inline constexpr int QUOR_LOGIN_MAX_AGE = QUOR_TOKEN_MAX_AGE;

// `next` when it is a local path: it begins with one "/" (not "//" or "/\"), and holds
// no backslash and no control byte. Anything else gives "/", so sign-in is no open
// redirect.
std::string quor_login_next(std::string_view next);
// The whole sign-in page; `error` non-empty draws the error line.
void quor_login_page(sbuf& sb, std::string_view next, std::string_view error);

}  // namespace quor::web
