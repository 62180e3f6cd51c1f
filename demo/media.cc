#include "demo/media.h"

#include "common/env.h"
#include "common/files.h"

namespace demo {

std::string media_dir() {
  if (std::string dir = env_text("DRAVEL_DEMO_MEDIA"); !dir.empty()) return dir;
  const std::string here = quor_exe_dir();
  const std::string beside = here + "/demo-media";
  if (quor_isdir(beside)) return beside;
  if (std::string installed = here + "/../share/dravel-quor/demo-media"; quor_isdir(installed)) return installed;
  return beside;
}

std::optional<std::string> media_file(std::string_view name) {
  if (name != "sample.mp4" && name != "hls/index.m3u8" && !(name.starts_with("hls/seg-") && name.ends_with(".ts")))
    return std::nullopt;
  return quor_read_file(media_dir() + "/" + std::string(name));
}

}  // namespace demo
