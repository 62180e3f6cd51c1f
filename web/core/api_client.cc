/*
 * Turns a path into one finished API exchange. The GET and POST calls all end in exchange, which
 * runs the gate, adds the profile to the path, builds the headers, sends, and fills a
 * quor_api_result. The short forms keep that result local and hand back the status and the
 * document; the full forms leave the body with the caller too.
 */
#include "web/core/api_client.h"

#include <cstdlib>

#include "web/core/config.h"
#include "web/core/gate.h"
#include "web/core/post_guard.h"

namespace quor::web {

namespace {

bool exchange(std::string_view method, std::string_view path, std::optional<std::string_view> body,
              quor_api_result& result) {
  // Has to come before the headers are built: in password mode they carry the credential that
  // passed this gate.
  password_gate();
  // Clears what an earlier call left, so a failed exchange leaves status 0 and no body or
  // document.
  result = {};
  quor_http_resp resp;
  if (!quor_http_do("", method, quor_api_profile_path(path), quor_api_headers(method == "POST"), body, 0, resp))
    return false;
  result.status = resp.status;
  result.body = std::move(resp.body);
  if (!result.body.empty()) result.doc = quor::json::Doc::parse(result.body);
  return true;
}

int status_and_doc(bool ok, quor_api_result& result, std::optional<quor::json::Doc>* doc) {
  if (!ok) return 0;
  // Overwrites the caller's document even with none, so an empty answer leaves no old one behind;
  // with no answer at all it stays untouched.
  if (doc) *doc = std::move(result.doc);
  return result.status;
}

}  // namespace

std::optional<std::string> quor_api_credential_header() {
  switch (quor_auth_mode()) {
    case QUOR_AUTH_JWT:
      if (auto token = quor_cookie("dv_token", 2048); token && !token->empty()) return "Cookie: dv_token=" + *token;
      return std::nullopt;
    case QUOR_AUTH_PASSWORD:
      // The credential that passed this gate, and only that one.
      switch (quor_gate_credential()) {
        case QuorCredential::cookie: return "Cookie: quor_pw=" + quor_cookie("quor_pw", 256).value_or("");
        case QuorCredential::header: return std::string("X-Quor-Password: ") + std::getenv("HTTP_X_QUOR_PASSWORD");
        case QuorCredential::none: return std::nullopt;
      }
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::string quor_api_profile_path(std::string_view path) {
  const auto profile = quor::web::quor_profile_cookie();
  if (!profile) return std::string(path);
  const auto query = path.find('?');
  if (query != std::string_view::npos) {
    const std::string_view params = path.substr(query);
    // params starts with '?', so a match is at index 1 or later and at - 1 is valid. The character
    // before it tells the parameter from a longer name: "?myprofile=2" does not count.
    for (std::size_t at = params.find("profile="); at != std::string_view::npos; at = params.find("profile=", at + 1))
      if (params[at - 1] == '?' || params[at - 1] == '&') return std::string(path);
  }
  return std::string(path) + (query == std::string_view::npos ? "?" : "&") + "profile=" + std::to_string(*profile);
}

std::vector<std::string> quor_api_headers(bool json_body) {
  std::vector<std::string> headers;
  if (auto cred = quor_api_credential_header()) headers.push_back(std::move(*cred));
  if (json_body) headers.emplace_back("Content-Type: application/json");
  return headers;
}

bool quor_api_get_full(std::string_view path, quor_api_result& result) {
  return exchange("GET", path, std::nullopt, result);
}

bool quor_api_post_full(std::string_view path, std::string_view body, quor_api_result& result) {
  return exchange("POST", path, body, result);
}

int quor_api_get(std::string_view path, std::optional<quor::json::Doc>* doc) {
  quor_api_result result;
  return status_and_doc(quor_api_get_full(path, result), result, doc);
}

int quor_api_post(std::string_view path, std::optional<std::string_view> json, std::optional<quor::json::Doc>* doc) {
  quor_api_result result;
  // Without json no body is sent, yet the JSON content type still is, since exchange picks it by
  // method.
  const bool ok = json ? quor_api_post_full(path, *json, result) : exchange("POST", path, std::nullopt, result);
  return status_and_doc(ok, result, doc);
}

void quor_api_free(quor_api_result& result) { result = {}; }

}  // namespace quor::web
