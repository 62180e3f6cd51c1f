// The two process-wide directories of a route: the data directory (identity file) and the
// cache directory (cached replies and models), with the plain file helpers of common/.
#pragma once

#include <string>

#include "common/files.h"

namespace quor::api {

// QUOR_DATA_DIR / QUOR_CACHE_DIR or the defaults of common/files.h; resolved (and created)
// on the first call, from any thread, then returned as they are.
const std::string& quor_data_dir();
const std::string& quor_cache_dir();

}  // namespace quor::api
