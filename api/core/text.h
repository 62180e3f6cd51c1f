// Small text helpers of the catalogue and user modules: time stamps and genre lines, with
// the id, list, slug and hash helpers every program shares (common/text_ids.h).
// Where a result has a size limit (`size`, counting a terminating NUL as the callers'
// buffers do), the text is cut to `size` - 1 bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/text_ids.h"

namespace quor::api {

// The current UTC time as "YYYY-MM-DDTHH:MM:SSZ".
std::string quor_iso_now();
// Genres joined with ", ": from a JSON array of strings, else from a comma list.
std::string quor_genres_text(const quor::json::Value* genres, std::optional<std::string_view> list, std::size_t size);
// A route process does not measure its uptime; -1 says so.
int quor_process_uptime();

}  // namespace quor::api
