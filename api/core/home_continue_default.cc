// The continue-watching shelf of a build without the user modules: an empty array. Kept
// in an object of its own, away from what every route links, so that it is never pulled
// in ahead of a real definition.
#include "api/core/hooks.h"

namespace quor::api {

__attribute__((weak)) std::optional<quor::json::Value> quor_home_continue(quor::json::Doc* doc, std::string_view,
                                                                         int) {
  if (!doc) return std::nullopt;
  return quor::json::Value(rapidjson::kArrayType);
}

}  // namespace quor::api
