// What a video file holds: codecs and container from a stored ffprobe document ("wprobe"
// cache file, QUOR_PROBE_TTL, one day), else guesses from the file name. When QUOR_FFPROBE
// is on and ffprobe is installed, a link without a stored probe is probed on the spot and
// the document stored: ffprobe runs without a shell, with the link as one argument, only
// http and https (and what they ride on) allowed, no redirect followed, only to the hosts
// probe_hosts.h allows, with its output bounded, under QUOR_FFPROBE_TIMEOUT seconds cut to
// what is left of the route's budget. A probe that fails is remembered ("wprobefail",
// QUOR_PROBE_FAIL_TTL, 5 minutes): meanwhile the link is not probed again and the name alone
// speaks for it (never direct play).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor::api {

// One audio or subtitle stream of a file. `index` counts the file's streams of its kind
// from 0, as ffmpeg's "0:a:N" and "0:s:N" do.
struct uw_track {
  int index = 0;
  std::string codec;     // at most 31 bytes
  std::string language;  // the stream's language tag, at most 15 bytes
  std::string title;     // the stream's title tag, at most 63 bytes
};
inline constexpr std::size_t UW_TRACKS_MAX = 16;

// True for a subtitle codec that is text, which can be served as WebVTT; picture
// subtitles (DVD, Blu-ray) need the stream.
bool uw_text_subtitle(std::string_view codec);

struct uw_probe {
  std::string video;                   // e.g. "h264", "hevc", "av1"
  std::string audio;                   // e.g. "aac", "ac3"
  std::string container;               // e.g. "mp4", "matroska", or a probe's list such as "mov,mp4,..."
  double duration = 0;                 // seconds, from a probe
  bool probed = false;                 // codecs from a stored probe
  double credits = 0;                  // seconds: where a chapter named for the credits starts; 0 unknown
  std::vector<uw_track> audio_tracks;  // at most UW_TRACKS_MAX each, in the file's order
  std::vector<uw_track> subtitle_tracks;
};

inline constexpr int UW_FFPROBE_TIMEOUT_DEFAULT = 45;
inline constexpr int UW_PROBE_FAIL_TTL_DEFAULT = 300;
inline constexpr std::size_t UW_FFPROBE_OUTPUT_MAX = 1 << 20;

// Guesses from the file name (video codec, container when empty, audio when empty).
void hint_codec(std::string_view name, uw_probe& probe);
// Reads an ffprobe JSON document into `probe`; false when it does not parse.
bool probe_read(std::string_view document, std::string_view name, uw_probe& probe);
// The probe of `link`: stored, freshly run, or from the name alone.
uw_probe probe_url(std::string_view name, std::string_view link);

// Only http:// and https:// links are ever given to ffprobe.
bool uw_probe_link_ok(std::string_view link);
// Seconds ffprobe may run now: QUOR_FFPROBE_TIMEOUT (45 s), cut to what is left of the
// route's budget; 0 when less than a second is left.
int uw_ffprobe_limit();
// Runs ffprobe on `link` for at most `seconds`: its JSON document, or none (refused link,
// no ffprobe, no time, time-out, failure, output over the bound).
std::optional<std::string> uw_ffprobe(std::string_view link, int seconds = uw_ffprobe_limit());

}  // namespace quor::api
