#include "web/core/origin.h"

#include "common/env.h"
#include "web/core/links.h"
#include "web/core/out.h"
#include "web/core/query.h"

namespace quor::web {

namespace {

// "scheme://host[:port]" of an absolute address; "" when it has none.
std::string origin_of(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return {};
  const auto end = url.find_first_of("/?#", scheme + 3);
  return std::string(url.substr(0, end));
}

}  // namespace

bool quor_same_origin() {
  std::string claimed = env_text("HTTP_ORIGIN");
  if (claimed.empty()) {
    const std::string referer = env_text("HTTP_REFERER");
    if (referer.empty()) return true;
    claimed = origin_of(referer);
  }
  const std::string ours = quor_origin();
  return !ours.empty() && claimed == ours;
}

std::optional<std::string> quor_foreign_origin_refusal() {
  if (quor_same_origin()) return std::nullopt;
  constexpr std::string_view message = "This request came from another site, so it was not carried out.";
  if (quor_wants_json()) return out_json_text(403, quor_json_err_body("forbidden", message));
  return out_status_text(403) + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + std::string(message) + "\n";
}

bool quor_is_post() { return env_text("REQUEST_METHOD") == "POST"; }

}  // namespace quor::web
