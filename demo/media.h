// The sample media that every file, link and stream address of the demo plays: a 60-second
// MP4 and its HLS segments, generated at setup by scripts/demo-media into .demo-media of the
// source tree. The build links it as demo-media beside dravel-demo and an install copies it
// to share/dravel-quor/demo-media; DRAVEL_DEMO_MEDIA names another directory. Without them
// the addresses still answer, with a few placeholder bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace demo {

// The running time of the sample, which every indexed file reports.
inline constexpr std::int64_t kSampleSeconds = 60;

// The directory that holds the media: DRAVEL_DEMO_MEDIA, else demo-media beside the
// program, else ../share/dravel-quor/demo-media from it.
std::string media_dir();
// "sample.mp4", "hls/index.m3u8" or "hls/seg-N.ts" of the media directory; none when
// missing.
std::optional<std::string> media_file(std::string_view name);

}  // namespace demo
