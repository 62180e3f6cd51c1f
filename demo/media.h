// The sample media that every file, link and stream address of the demo plays: a 60-second
// MP4 with two audio tracks in two quality versions, and HLS with a master playlist naming
// two audio and two WebVTT subtitle renditions, generated at setup by scripts/demo-media
// into .demo-media of the source tree. The build links it as demo-media beside dravel-demo
// and an install copies it to share/dravel-quor/demo-media; DRAVEL_DEMO_MEDIA names another
// directory. Without them the addresses still answer, with a few placeholder bytes.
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
// "sample.mp4", "sample-low.mp4" or an HLS file ("hls/index.m3u8", "hls/video-N.ts",
// "hls/subs-en.vtt", ...: lower-case letters, digits and "-" before ".m3u8", ".ts" or
// ".vtt") of the media directory; none when missing or for any other name.
std::optional<std::string> media_file(std::string_view name);
// The content type of such a name.
std::string_view media_content_type(std::string_view name);

}  // namespace demo
