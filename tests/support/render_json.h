// Test helper: the text a page writer draws over a model given as JSON text, for the web
// page tests that build their model from a literal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/json.h"
#include "common/sbuf.h"

namespace quor::test {

// `draw(sb, root, args...)` over the parsed `json` (a failed test when it does not parse).
template <typename Draw, typename... Args>
std::string render_json(std::string_view json, Draw draw, const Args&... args) {
  const auto doc = quor::json::Doc::parse(json);
  EXPECT_TRUE(doc) << json;
  if (!doc) return {};
  sbuf sb;
  draw(sb, doc->root(), args...);
  return sb.str();
}

}  // namespace quor::test
