// Small helpers for reading the demo's JSON replies in tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "tests/support/route_server.h"

namespace quor::test {

// The parsed body of a 200 reply; fails the test (and returns an empty document) otherwise.
inline json::Doc json_ok(const HttpResult& r) {
  EXPECT_EQ(r.status, 200) << r.body.substr(0, 300);
  auto doc = json::Doc::parse(r.body);
  EXPECT_TRUE(doc.has_value()) << "not JSON: " << r.body.substr(0, 300);
  return doc ? std::move(*doc) : json::Doc();
}

inline std::string str(const json::Value& obj, std::string_view name) {
  const auto s = json::get_str(obj, name);
  return s ? std::string(*s) : std::string();
}

inline std::vector<std::string> split_commas(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const auto comma = text.find(',');
    out.emplace_back(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

inline bool is_title_id(std::string_view id) {
  return id.size() >= 3 && id.size() <= 12 && id.starts_with("tt") &&
         id.substr(2).find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace quor::test
