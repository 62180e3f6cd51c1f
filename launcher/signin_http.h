// The one HTTPS call of the sign-in: POST the body to the sign-in address with libcurl.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct SigninReply {
  long status = 0;
  std::string body;
};

// None when no reply came (unreachable, TLS or transfer failure). Redirects are not
// followed; proxies come from the environment.
std::optional<SigninReply> signin_post(const std::string& url, std::string_view body);
