#include "web/core/post_guard.h"

#include <cstdlib>

#include "common/http_text.h"
#include "web/core/config.h"
#include "web/core/form.h"
#include "web/core/gate.h"
#include "web/core/links.h"
#include "web/core/out.h"

namespace quor::web {

using quor::trim_ows;

namespace {

std::string_view env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string_view(v) : std::string_view();
}

// The authorities this site answers under: the one of its own origin and the Host header.
bool names_this_site(std::string_view address) {
  const std::string claimed = quor_url_authority(address);
  if (claimed.empty()) return false;
  const std::string own = quor_url_authority(quor_origin());
  if (!own.empty()) return claimed == own;
  return claimed == ascii_lowered(env("HTTP_HOST"));
}

}  // namespace

std::string quor_url_authority(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return {};
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (rest.empty() || rest.find('@') != std::string_view::npos) return {};
  return ascii_lowered(rest);
}

std::string_view quor_request_method() {
  const std::string_view method = env("REQUEST_METHOD");
  return method.empty() ? "GET" : method;
}

std::optional<std::string> quor_post_refusal() {
  if (quor_request_method() != "POST") return "method";
  const std::string_view origin = env("HTTP_ORIGIN");
  if (!origin.empty()) return names_this_site(origin) ? std::nullopt : std::optional<std::string>("origin");
  return names_this_site(env("HTTP_REFERER")) ? std::nullopt : std::optional<std::string>("origin");
}

void quor_allow_methods(std::string_view allow) {
  const std::string_view method = quor_request_method();
  for (std::string_view rest = allow; !rest.empty();) {
    const auto comma = rest.find(',');
    if (trim_ows(rest.substr(0, comma)) == method) return;
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  const std::string message = "This address does not take " + std::string(method) + " requests.";
  if (quor_wants_script_answer()) out_json_err(405, "method", message);
  out_status(405);
  out_header("Allow: " + std::string(allow));
  out_header("Cache-Control: no-store");
  out_body("text/plain; charset=utf-8", message + "\n");
}

void quor_require_same_site_post() {
  const auto refusal = quor_post_refusal();
  if (!refusal) return;
  const bool method = *refusal == "method";
  const int status = method ? 405 : 403;
  const std::string_view message =
      method ? "This address takes POST forms only." : "This form was sent from another site, so nothing was changed.";
  if (quor_wants_script_answer()) out_json_err(status, *refusal, message);
  out_status(status);
  if (method) out_header("Allow: POST");
  out_header("Cache-Control: no-store");
  out_body("text/plain; charset=utf-8", std::string(message) + "\n");
}

bool quor_wants_script_answer() { return env("HTTP_ACCEPT").starts_with("application/json"); }

std::string quor_cookie_line(std::string_view name, std::string_view value, int max_age) {
  const std::string prefix = quor_prefix();
  return quor_set_cookie_header(std::string(name) + "=" + std::string(value) +
                                "; Path=" + (prefix.empty() ? "/" : prefix) + "; Max-Age=" + std::to_string(max_age) +
                                "; HttpOnly; SameSite=Lax");
}

std::string quor_set_cookie_header(std::string_view attributes) {
  while (!attributes.empty() && (attributes.back() == '\n' || attributes.back() == '\r')) attributes.remove_suffix(1);
  return "Set-Cookie: " + std::string(attributes) + "\r\n";
}

std::optional<int> quor_profile_cookie() {
  const auto text = quor_cookie("quor_profile", 8);
  if (!text || text->empty() || text->size() > 2 || text->find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int n = std::atoi(text->c_str());
  return n <= 64 ? std::optional<int>(n) : std::nullopt;
}

std::string quor_signed_in_form_post() {
  quor_require_login();
  quor_require_same_site_post();
  return quor_form_body();
}

}  // namespace quor::web
