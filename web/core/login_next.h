// Where a visitor goes after a form that names its next page (the sign-in, the profile
// and list forms): only a path of this site, so no form is an open redirect.
#pragma once

#include <string>
#include <string_view>

namespace quor::web {

// `next` when it is a local path: it begins with one "/" (not "//" or "/\"), and holds
// no backslash and no control byte. Anything else gives "/".
std::string quor_login_next(std::string_view next);

}  // namespace quor::web
