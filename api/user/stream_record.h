// The play record of a stream session as read back from the cache: the members the reuse
// check and a reused watch need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/user/stream.h"

namespace quor::api {

struct PlayRecord {
  bool direct = false;
  std::string real_url;
  std::string stream_url;
  std::string job_id;
  std::int64_t duration = 0;
  std::int64_t files = 1;
  uw_probe probe;
  uw_file file;
};

// Each member under its name, then its PascalCase form; none when not a JSON object.
std::optional<PlayRecord> play_record_read(std::string_view text);

}  // namespace quor::api
