// The size cap of a cache directory, shared by the API (its replies, models and answers)
// and the web front (its kept models and pages under web-models/), which keep their files
// in one cache directory: the cap holds for the whole tree, every subdirectory included.
#pragma once

#include <string>

namespace quor {

// When the regular files under `dir` (names starting with "." and their subtrees, and
// temporary files "*.tmp*", aside; symbolic links are not followed) add up to more than
// `max_bytes`, the oldest are deleted until they fill three quarters of it, leaving room
// for the writes that follow. Returns the number of files deleted.
int cache_trim_tree(const std::string& dir, long long max_bytes);

// The same at most once every `every_seconds` for `dir`: a stamp file "<dir>/.trimmed"
// says when it last ran, and the first process to claim a round runs it.
int cache_trim_tree_every(const std::string& dir, long long max_bytes, int every_seconds);

}  // namespace quor
