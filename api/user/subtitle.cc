/*
 * Turns one text subtitle track of a playable file into WebVTT and keeps the result. uw_subtitle
 * goes from cheap to costly: it resolves the file, looks in the cache, probes for the track, and
 * only then takes the track's lock and runs ffmpeg. A step that fails ends the request with its
 * own status, and only an extracted text is written to the cache.
 */
#include "api/user/subtitle.h"

#include <chrono>

#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/file_lock.h"
#include "api/user/media_tool.h"
#include "api/user/probe.h"
#include "api/user/probe_hosts.h"
#include "api/user/query_file.h"
#include "api/user/util.h"
#include "api/user/watch.h"
#include "common/text_codec.h"

namespace quor::api {

namespace {

UwSubtitle subtitle_refused(int status, std::string code, std::string message) {
  return {status, std::move(code), std::move(message), {}};
}

// ffmpeg's WebVTT of subtitle stream `track` of `link`; none when it fails.
std::optional<std::string> subtitle_extract(std::string_view link, int track, int seconds) {
  if (!uw_probe_link_ok(link) || !uw_probe_host_ok(link)) return std::nullopt;
  const auto program = media_tool_program("ffmpeg", "QUOR_FFMPEG_BIN");
  if (!program) return std::nullopt;
  std::vector<std::string> args = {*program, "-v", "quiet", "-nostdin"};
  for (std::string& a : media_tool_input(link, seconds)) args.push_back(std::move(a));
  // 0:s:N counts subtitle streams alone, from 0, so 2 is the third one wherever the audio and
  // video streams stand. The final - sends the text to standard output, where it is collected.
  args.insert(args.end(), {"-map", "0:s:" + std::to_string(track), "-c:s", "webvtt", "-f", "webvtt", "-"});
  auto vtt = media_tool_output(std::move(args), seconds, UW_SUBTITLE_MAX);
  if (!vtt || !vtt->starts_with("WEBVTT")) return std::nullopt;
  return vtt;
}

}  // namespace

UwSubtitle uw_subtitle(const UwQuery& query, std::string_view track_text, std::string_view user) {
  const auto track = uw_query_number(track_text, static_cast<int>(UW_TRACKS_MAX) - 1);
  UwQueryFile named = uw_query_file(query, user);
  // The file is judged before the track number, so a bad id is reported first when both are wrong.
  if (named.status != 200) return subtitle_refused(named.status, std::move(named.code), std::move(named.message));
  if (!track) return subtitle_refused(400, "bad_request", "track must be a whole number below 16");
  const uw_file& file = named.file;

  // The file's own identity names what is kept: a link may change while the file does not.
  const std::string key = named.id + "|" + std::to_string(named.season) + "|" + std::to_string(named.episode) + "|" +
                          file.name + "|" + std::to_string(file.size) + "|" + std::to_string(*track);
  // The user is not part of the key: viewers of the same file share one text.
  const std::string path = u_cache_path("wsubs", key);
  const int ttl = quor_config_int("QUOR_SUBTITLE_TTL", 86400);
  if (auto kept = quor_cache_read(path, ttl)) return {200, {}, {}, std::move(*kept)};

  const uw_probe probe = probe_url(file.name, named.link);
  if (*track >= static_cast<int>(probe.subtitle_tracks.size()))
    return subtitle_refused(404, "no_track", "the file has no subtitle track " + std::to_string(*track));
  if (!uw_text_subtitle(probe.subtitle_tracks[static_cast<std::size_t>(*track)].codec))
    return subtitle_refused(404, "not_text", "this subtitle track is pictures: it plays with the stream");

  const int seconds = uw_ffprobe_limit();
  // One extraction of a track at a time: a request that finds one running waits for it.
  const auto lock = FileLock::take_within(path + ".lock", std::chrono::seconds(seconds));
  // Read again before the lock is judged: whoever held it may have just written the text, even
  // when the wait ran out.
  if (auto kept = quor_cache_read(path, ttl)) return {200, {}, {}, std::move(*kept)};
  if (!lock) return subtitle_refused(502, "upstream", "the subtitles are still being read");
  auto vtt = subtitle_extract(named.link, *track, uw_ffprobe_limit());
  if (!vtt) return subtitle_refused(502, "upstream", "the subtitles could not be read from the file");
  // Must come before the return, which moves the text away.
  quor_write_file_atomic(path, *vtt);
  return {200, {}, {}, std::move(*vtt)};
}

}  // namespace quor::api
