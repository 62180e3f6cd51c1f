#include "api/core/files.h"

#include "api/core/config.h"

namespace quor::api {

namespace {

// Resolves a directory setting once and creates the directory when it is missing.
std::string resolve_dir(std::string_view key, const std::string& fallback) {
  std::string dir = quor_config(key, fallback);
  if (!quor_isdir(dir)) quor_mkdir_p(dir);
  return dir;
}

}  // namespace

const std::string& quor_data_dir() {
  static const std::string dir = resolve_dir("QUOR_DATA_DIR", quor_default_data_dir());
  return dir;
}

const std::string& quor_cache_dir() {
  static const std::string dir = resolve_dir("QUOR_CACHE_DIR", quor_default_cache_dir());
  return dir;
}

}  // namespace quor::api
