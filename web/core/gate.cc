#include "web/core/gate.h"

#include <cstdlib>
#include <ctime>

#include "common/env.h"
#include "common/files.h"
#include "common/password_token.h"
#include "common/text_codec.h"
#include "web/core/config.h"
#include "web/core/links.h"
#include "web/core/out.h"
#include "web/core/query.h"
#include "web/core/throttle.h"

namespace quor::web {

int quor_auth_mode() {
  const std::string mode = quor_config("QUOR_AUTH", "");
  if (mode == "password") return QUOR_AUTH_PASSWORD;
  if (mode == "none") return QUOR_AUTH_NONE;
  return QUOR_AUTH_JWT;
}

std::string_view quor_auth_mode_name() {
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

QuorCredential quor_password_credential() {
  const std::string password = quor_config("QUOR_PASSWORD", "");
  if (password.empty()) return QuorCredential::none;
  if (const auto cookie = quor_cookie("quor_pw", 256);
      cookie && quor_password_token_valid(*cookie, password, ::time(nullptr)) &&
      !quor_token_signed_out(quor_signed_out_path(quor_web_data_dir()), *cookie))
    return QuorCredential::cookie;
  const std::string header = env_text("HTTP_X_QUOR_PASSWORD");
  if (!header.empty() && quor_ct_eq(header, password)) return QuorCredential::header;
  return QuorCredential::none;
}

bool quor_authenticated() {
  switch (quor_auth_mode()) {
    case QUOR_AUTH_NONE: return true;
    case QUOR_AUTH_JWT: return env_text("X_AUTHENTICATED") == "1";
    default: return quor_password_credential() != QuorCredential::none;
  }
}

void quor_set_password_cookie(sbuf& sb, int max_age) {
  const std::string prefix = quor_prefix();
  sb_printf(sb, "quor_pw=%s; Path=%s; Max-Age=%d; HttpOnly; SameSite=Lax%s\n",
            quor_password_token(quor_config("QUOR_PASSWORD", "")).c_str(), prefix.empty() ? "/" : prefix.c_str(),
            max_age, quor_request_is_https() ? "; Secure" : "");
}

std::string quor_clear_password_cookie() {
  const std::string prefix = quor_prefix();
  return "quor_pw=; Path=" + (prefix.empty() ? std::string("/") : prefix) + "; Max-Age=0; HttpOnly; SameSite=Lax";
}

namespace {

// What the gate makes of this request: the whole refusal answer, or none and the credential
// that let the visitor through in "password" mode (none in the other modes).
struct GateDecision {
  std::optional<std::string> refusal;
  QuorCredential credential = QuorCredential::none;
};

// In "password" mode: the decision when the visitor passes or a guess is held back, none
// when the password mode has nothing to let through. A password sent in the header is a
// guess like one typed on the sign-in page, and is throttled the same way per client
// address. A valid cookie passes without a guess; a guess that cannot be counted is
// refused before the password is compared.
std::optional<GateDecision> password_decision() {
  if (quor_password_credential() == QuorCredential::cookie)
    return GateDecision{.refusal = std::nullopt, .credential = QuorCredential::cookie};
  if (env_text("HTTP_X_QUOR_PASSWORD").empty()) return std::nullopt;
  SignInAttempt attempt = quor_sign_in_attempt(::time(nullptr));
  if (attempt.error()) return GateDecision{.refusal = quor_throttle_unrecorded_answer(*attempt.error())};
  if (attempt.wait()) return GateDecision{.refusal = quor_throttle_answer(*attempt.wait())};
  if (quor_password_credential() != QuorCredential::header) return std::nullopt;
  attempt.passed();
  return GateDecision{.refusal = std::nullopt, .credential = QuorCredential::header};
}

// The answer for a visitor who does not pass and was not throttled.
std::string refusal_answer(int mode) {
  if (quor_wants_json()) return out_json_text(401, quor_json_err_body("unauthorized", "Sign in first."));
  // "jwt" trusts the route server's own sign-in, which vouches through X_AUTHENTICATED.
  // Without that word nobody passes: a gate that cannot check must not let everyone in.
  if (mode == QUOR_AUTH_JWT)
    return out_status_text(401) + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + std::string(QUOR_JWT_REFUSAL);
  std::string path = env_text("REQUEST_URI");
  if (!path.starts_with('/')) path = "/";
  return out_redirect_text(quor_link("/login?next=" + percent_encode(path)));
}

// Whether this request passes the gate, checked now.
GateDecision decide() {
  const int mode = quor_auth_mode();
  if (mode == QUOR_AUTH_NONE) return {};
  if (mode == QUOR_AUTH_PASSWORD) {
    if (auto decision = password_decision()) return std::move(*decision);
  } else if (quor_authenticated()) {
    return {};
  }
  return {.refusal = refusal_answer(mode)};
}

// The credential that passed password_gate in "password" mode, kept for the rest of the
// process; none before the gate has run or in the other modes.
std::optional<QuorCredential>& passed_credential() {
  static std::optional<QuorCredential> passed;
  return passed;
}

}  // namespace

QuorCredential quor_gate_credential() {
  const auto& passed = passed_credential();
  return passed ? *passed : quor_password_credential();
}

std::optional<std::string> quor_gate_refusal() { return decide().refusal; }

void password_gate() {
  static bool passed = false;
  if (passed) return;
  GateDecision decision = decide();
  if (decision.refusal) out_raw_and_exit(*decision.refusal);
  passed = true;
  if (quor_auth_mode() == QUOR_AUTH_PASSWORD) passed_credential() = decision.credential;
}

int quor_require_login() {
  const int mode = quor_auth_mode();
  if (mode == QUOR_AUTH_NONE) return mode;
  password_gate();
  return mode;
}

std::string quor_user_id() {
  if (std::string id = env_text("X_USER_ID"); !id.empty()) return id;
  return quor_config("QUOR_USER_ID", "");
}

std::string quor_user_email() { return env_text("X_USER_EMAIL"); }

}  // namespace quor::web
