/*
 * Derives the lock file's path from cache directory and profile number.
 */
#include "api/catalog/home_lock.h"

#include "api/core/files.h"

namespace quor::api {

std::string home_lock_path(int profile) { return quor_cache_dir() + "/.home-v1-" + std::to_string(profile) + ".lock"; }

}  // namespace quor::api
