// The build lock of one profile's home model: a lock on "<cache dir>/.home-v1-<profile>.lock"
// that route processes and refresh children take before building, so that a burst of
// requests for a model that is missing or out of date makes one build, not one each.
#pragma once

#include <string>

#include "api/core/file_lock.h"

namespace quor::api {

using HomeBuildLock = FileLock;

// "<cache dir>/.home-v1-<profile>.lock".
std::string home_lock_path(int profile);

}  // namespace quor::api
