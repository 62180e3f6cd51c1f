// Calls from a web route to the API routes: the web gate runs first, the visitor's
// credential is forwarded, and a JSON answer is parsed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "web/core/http_client.h"

namespace quor::web {

struct quor_api_result {
  int status = 0;
  std::string body;
  std::optional<quor::json::Doc> doc;  // none when the body is empty or not JSON
};

// The header that carries the visitor's credential to the API in the current gate mode.
std::optional<std::string> quor_api_credential_header();
// `path` with the visitor's profile (the "quor_profile" cookie) as its "profile"
// parameter, unless it names one already or there is no such cookie.
std::string quor_api_profile_path(std::string_view path);
// The extra header lines of an API call.
std::vector<std::string> quor_api_headers(bool json_body);

// password_gate, then one exchange with QUOR_API_URL for the visitor's profile. True when
// an answer arrived.
bool quor_api_get_full(std::string_view path, quor_api_result& result);
bool quor_api_post_full(std::string_view path, std::string_view body, quor_api_result& result);
// The status (0: no answer); the parsed document goes to `doc` when given.
int quor_api_get(std::string_view path, std::optional<quor::json::Doc>* doc);
int quor_api_post(std::string_view path, std::optional<std::string_view> json, std::optional<quor::json::Doc>* doc);
void quor_api_free(quor_api_result& result);

}  // namespace quor::web
