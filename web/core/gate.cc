#include "web/core/gate.h"

#include <cstdlib>

#include "api/core/password_token.h"
#include "common/env.h"
#include "web/core/config.h"
#include "web/core/links.h"
#include "web/core/out.h"
#include "web/core/query.h"

namespace quor::web {

int quor_auth_mode() {
  const std::string mode = quor_config("QUOR_AUTH", "");
  if (mode == "password") return QUOR_AUTH_PASSWORD;
  if (mode == "none") return QUOR_AUTH_NONE;
  return QUOR_AUTH_JWT;
}

const char* quor_auth_mode_name() {
  switch (quor_auth_mode()) {
    case QUOR_AUTH_PASSWORD: return "password";
    case QUOR_AUTH_NONE: return "none";
    default: return "jwt";
  }
}

std::optional<std::string> quor_cookie(std::string_view name, std::size_t max_len) {
  const char* header = std::getenv("HTTP_COOKIE");
  if (!header || name.empty()) return std::nullopt;
  std::string_view rest(header);
  while (true) {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == ';')) rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    const auto eq = rest.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view cookie_name = rest.substr(0, eq);
    rest.remove_prefix(eq + 1);
    const auto semi = rest.find(';');
    std::string_view value = rest.substr(0, semi);
    if (cookie_name == name) {
      if (max_len == 0) return std::string();
      if (value.size() > max_len - 1) value = value.substr(0, max_len - 1);
      return std::string(value);
    }
    if (semi == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(semi);
  }
}

bool quor_ct_eq(std::string_view a, std::string_view b) {
  unsigned diff = a.size() != b.size() ? 1u : 0u;
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool quor_authenticated() {
  switch (quor_auth_mode()) {
    case QUOR_AUTH_NONE: return true;
    case QUOR_AUTH_JWT: return env_text("X_AUTHENTICATED") == "1";
    default: break;
  }
  const std::string password = quor_config("QUOR_PASSWORD", "");
  if (password.empty()) return false;
  const auto cookie = quor_cookie("quor_pw", 256);
  const bool cookie_ok = cookie && quor_ct_eq(*cookie, quor_password_token(password));
  const char* header = std::getenv("HTTP_X_QUOR_PASSWORD");
  const bool header_ok = header && *header && quor_ct_eq(header, password);
  return cookie_ok || header_ok;
}

void quor_set_password_cookie(sbuf& sb, int max_age) {
  const std::string prefix = quor_prefix();
  sb_printf(sb, "quor_pw=%s; Path=%s; Max-Age=%d; HttpOnly; SameSite=Lax\n",
            quor_password_token(quor_config("QUOR_PASSWORD", "")).c_str(), prefix.empty() ? "/" : prefix.c_str(),
            max_age);
}

std::string quor_clear_password_cookie() {
  const std::string prefix = quor_prefix();
  return "quor_pw=; Path=" + (prefix.empty() ? std::string("/") : prefix) + "; Max-Age=0; HttpOnly; SameSite=Lax";
}

std::optional<std::string> quor_gate_refusal() {
  if (quor_auth_mode() != QUOR_AUTH_PASSWORD || quor_authenticated()) return std::nullopt;
  if (quor_wants_json()) return out_json_text(401, quor_json_err_body("unauthorized", "Sign in first."));
  std::string path = env_text("REQUEST_URI");
  if (!path.starts_with('/')) path = "/";
  return out_redirect_text(quor_link("/login?next=" + quor_url_encode(path)));
}

void password_gate() {
  if (auto refusal = quor_gate_refusal()) out_raw_and_exit(*refusal);
}

int quor_require_login() {
  const int mode = quor_auth_mode();
  if (mode != QUOR_AUTH_PASSWORD) return mode;
  password_gate();
  return 1;
}

std::string quor_user_id() {
  if (std::string id = env_text("X_USER_ID"); !id.empty()) return id;
  return quor_config("QUOR_USER_ID", "");
}

std::string quor_user_email() { return env_text("X_USER_EMAIL"); }

}  // namespace quor::web
