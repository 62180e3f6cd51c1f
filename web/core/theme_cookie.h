// The visitor's theme: the "quor_theme" cookie the settings page keeps, read by every page
// shell (the page's data-theme and the kept page's tag).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quor::web {

// "system", "dark" or "light".
inline constexpr std::string_view QUOR_THEMES[] = {"system", "dark", "light"};

// The "quor_theme" cookie when it is "dark" or "light".
std::optional<std::string> quor_theme_cookie();

}  // namespace quor::web
