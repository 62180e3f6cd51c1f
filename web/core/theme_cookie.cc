/*
 * Accepts two exact values, so a cookie holding "system" reads as no choice.
 */
#include "web/core/theme_cookie.h"

#include "web/core/gate.h"

namespace quor::web {

std::optional<std::string> quor_theme_cookie() {
  auto theme = quor_cookie("quor_theme", 16);
  if (theme && (*theme == "dark" || *theme == "light")) return theme;
  return std::nullopt;
}

}  // namespace quor::web
