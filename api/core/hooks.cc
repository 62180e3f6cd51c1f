#include "api/core/hooks.h"

__attribute__((weak)) std::optional<quor::json::Value> quor_home_continue(quor::json::Doc* doc, std::string_view,
                                                                         int) {
  if (!doc) return std::nullopt;
  return quor::json::Value(rapidjson::kArrayType);
}

void quor_win_binary_stdio() {}
