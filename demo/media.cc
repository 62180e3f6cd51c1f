/*
 * Finds the directory of the sample media and reads files from it by name. media_file() checks the
 * name before media_dir() is asked for a path, so a name of another form never reaches the disk.
 */
#include "demo/media.h"

#include "common/env.h"
#include "common/files.h"

namespace demo {

std::string media_dir() {
  // A directory named by the variable is taken without a look at whether it exists.
  if (std::string dir = env_text("DRAVEL_DEMO_MEDIA"); !dir.empty()) return dir;
  const std::string here = quor_exe_dir();
  const std::string beside = here + "/demo-media";
  if (quor_isdir(beside)) return beside;
  if (std::string installed = here + "/../share/dravel-quor/demo-media"; quor_isdir(installed)) return installed;
  // Reached when neither directory exists; callers still get a path to try.
  return beside;
}

namespace {

// "hls/" and a name of lower-case letters, digits and "-" with one of the stream suffixes.
bool hls_name(std::string_view name) {
  if (!name.starts_with("hls/")) return false;
  name.remove_prefix(4);
  // The first dot splits the name, so "a.b.ts" has the suffix ".b.ts" and is refused.
  const auto dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos) return false;
  const std::string_view suffix = name.substr(dot);
  if (suffix != ".m3u8" && suffix != ".ts" && suffix != ".vtt") return false;
  for (const char c : name.substr(0, dot))
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

}  // namespace

std::optional<std::string> media_file(std::string_view name) {
  if (name != "sample.mp4" && name != "sample-low.mp4" && !hls_name(name)) return std::nullopt;
  return quor_read_file(media_dir() + "/" + std::string(name));
}

std::string_view media_content_type(std::string_view name) {
  if (name.ends_with(".m3u8")) return "application/vnd.apple.mpegurl";
  if (name.ends_with(".vtt")) return "text/vtt; charset=utf-8";
  if (name.ends_with(".ts")) return "video/mp2t";
  return "video/mp4";
}

}  // namespace demo
