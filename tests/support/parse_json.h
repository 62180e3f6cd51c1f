// Parsing JSON text in a test: a text that does not parse fails the test and gives an
// empty document.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "common/json.h"

namespace quor::test {

inline json::Doc parse_json(std::string_view text) {
  auto doc = json::Doc::parse(text);
  EXPECT_TRUE(doc) << text;
  return doc ? std::move(*doc) : json::Doc();
}

}  // namespace quor::test
