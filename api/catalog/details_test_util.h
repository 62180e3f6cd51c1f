// Test helpers of the title model tests: parsing fixtures (parse_json) and reading model
// members.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/json.h"
#include "tests/support/parse_json.h"

namespace quor::test {

// The compact text of member `key` of `obj`, or "(absent)".
inline std::string member_text(const json::Value& obj, std::string_view key) {
  const json::Value* v = json::get(obj, key);
  return v ? json::write(*v).value_or("(unwritable)") : "(absent)";
}

// The keys of an object, comma-joined in order.
inline std::string keys_of(const json::Value& obj) {
  std::string out;
  for (const auto& m : obj.GetObject()) {
    if (!out.empty()) out += ',';
    out += std::string_view(m.name.GetString(), m.name.GetStringLength());
  }
  return out;
}

}  // namespace quor::test
