/*
 * Picks the card style from the cookie, then the configuration, and keeps the first result for the
 * life of the process.
 */
#include "web/core/card_style.h"

#include <string>

#include "web/core/config.h"
#include "web/core/gate.h"

namespace quor::web {

int quor_card_style_parse(const char* text) {
  if (!text) return -1;
  const std::string_view t(text);
  if (t == "tv") return 0;
  if (t == "classic") return 1;
  return -1;
}

const char* quor_card_style_name(int style) { return style == 1 ? "classic" : "tv"; }

int quor_card_style_compute() {
  if (const auto cookie = quor_cookie("quor_card", 32)) {
    const int style = quor_card_style_parse(cookie->c_str());
    // An unknown cookie value gives -1 and falls through to the configuration, as if no cookie
    // were set.
    if (style >= 0) return style;
  }
  return quor_config("QUOR_CARD_STYLE", "") == "classic" ? 1 : 0;
}

int quor_card_style() {
  static const int style = quor_card_style_compute();
  return style;
}

}  // namespace quor::web
