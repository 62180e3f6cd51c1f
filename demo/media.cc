#include "demo/media.h"

#include "common/env.h"
#include "common/files.h"

namespace demo {

std::string media_dir() {
  const std::string dir = env_text("DRAVEL_DEMO_MEDIA");
  return dir.empty() ? std::string(DEMO_MEDIA_DIR) : dir;
}

std::optional<std::string> media_file(std::string_view name) {
  if (name != "sample.mp4" && name != "hls/index.m3u8" && !(name.starts_with("hls/seg-") && name.ends_with(".ts")))
    return std::nullopt;
  return quor_read_file(media_dir() + "/" + std::string(name));
}

}  // namespace demo
