// Helpers for the fuzz targets: one input cut into several texts, and the request
// environment the route server hands a route.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quor::fuzz {

// The input as text.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// `count` texts cut at the unit separator (0x1f); missing ones are empty. NUL bytes are
// dropped, since none of the texts could carry one (environment variables, file lines).
inline std::vector<std::string> fields(std::string_view input, std::size_t count) {
  std::vector<std::string> out(count);
  std::size_t at = 0;
  for (char c : input) {
    if (c == '\x1f' && at + 1 < count) {
      ++at;
    } else if (c != '\0') {
      out[at] += c;
    }
  }
  return out;
}

// The request target, query string and raw flag, as the route server sets them.
inline void set_request_query(const std::string& target, const std::string& query, const std::string& raw) {
  setenv("REQUEST_URI", target.c_str(), 1);
  setenv("QUERY_STRING", query.c_str(), 1);
  setenv("DVQ_QS_IS_RAW", raw.c_str(), 1);
}

}  // namespace quor::fuzz
