/*
 * Looks up a member of a JSON object that may go by either of two names, then reads it as text or
 * as a flag. The choice is made by presence alone: a first member of the wrong type is not passed
 * over for the second.
 */
#include "api/core/two_names.h"

namespace quor::api {

namespace json = quor::json;

const json::Value* two_names(const json::Value& obj, std::string_view first, std::string_view second) {
  if (!obj.IsObject()) return nullptr;
  // An empty name is not looked up, so a caller can leave out either one.
  if (!first.empty())
    if (const json::Value* v = json::get_present(obj, first)) return v;
  return second.empty() ? nullptr : json::get_present(obj, second);
}

std::optional<std::string_view> two_names_text(const json::Value& obj, std::string_view first,
                                               std::string_view second) {
  const json::Value* v = two_names(obj, first, second);
  if (!v || !v->IsString()) return std::nullopt;
  return json::as_view(*v);
}

bool two_names_flag(const json::Value& obj, std::string_view first, std::string_view second) {
  const json::Value* v = two_names(obj, first, second);
  if (!v) return false;
  if (v->IsBool()) return v->GetBool();
  // A number counts as true unless it is 0; a string, even "true", gives false.
  return v->IsNumber() && v->GetDouble() != 0;
}

}  // namespace quor::api
