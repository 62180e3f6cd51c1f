#include "api/user/subtitle.h"

#include <chrono>

#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/file_lock.h"
#include "api/user/media_tool.h"
#include "api/user/probe.h"
#include "api/user/probe_hosts.h"
#include "api/user/util.h"
#include "api/user/watch.h"
#include "common/text_codec.h"

namespace quor::api {

namespace {

UwSubtitle subtitle_refused(int status, std::string code, std::string message) {
  return {status, std::move(code), std::move(message), {}};
}

// A whole number from 0 to `most`; none otherwise.
std::optional<int> subtitle_number(std::string_view text, int most) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  const auto n = quor_parse_ll(text);
  if (!n || *n < 0 || *n > most) return std::nullopt;
  return static_cast<int>(*n);
}

// ffmpeg's WebVTT of subtitle stream `track` of `link`; none when it fails.
std::optional<std::string> subtitle_extract(std::string_view link, int track, int seconds) {
  if (!uw_probe_link_ok(link) || !uw_probe_host_ok(link)) return std::nullopt;
  const auto program = media_tool_program("ffmpeg", "QUOR_FFMPEG_BIN");
  if (!program) return std::nullopt;
  std::vector<std::string> args = {*program, "-v", "quiet", "-nostdin"};
  for (std::string& a : media_tool_input(link, seconds)) args.push_back(std::move(a));
  args.insert(args.end(), {"-map", "0:s:" + std::to_string(track), "-c:s", "webvtt", "-f", "webvtt", "-"});
  auto vtt = media_tool_output(std::move(args), seconds, UW_SUBTITLE_MAX);
  if (!vtt || !vtt->starts_with("WEBVTT")) return std::nullopt;
  return vtt;
}

}  // namespace

UwSubtitle uw_subtitle(const UwQuery& query, std::string_view track_text, std::string_view user) {
  const std::string id = query.id.substr(0, 15);
  if (!u_imdb_ok(id)) return subtitle_refused(400, "bad_request", "id must be tt\xE2\x80\xA6");
  int season = -1, episode = -1;
  if (!query.s.empty() || !query.e.empty()) {
    const auto s = subtitle_number(query.s, 100000), e = subtitle_number(query.e, 100000);
    if (!s || !e) return subtitle_refused(400, "bad_request", "s and e must be whole numbers, given together");
    season = *s;
    episode = *e;
  }
  const auto track = subtitle_number(track_text, static_cast<int>(UW_TRACKS_MAX) - 1);
  if (!track) return subtitle_refused(400, "bad_request", "track must be a whole number below 16");

  uw_files files;
  if (const UwResult loaded = files_load(id, season, episode, user, files); !loaded.ok())
    return loaded.code == -3 ? subtitle_refused(404, "no_file", loaded.message)
                             : subtitle_refused(502, "upstream", loaded.message);
  int picked = pick(files);
  if (!query.v.empty()) {
    const auto v = subtitle_number(query.v, static_cast<int>(files.files.size()) - 1);
    if (!v) return subtitle_refused(400, "bad_request", "v must name one of the title's versions");
    picked = *v;
  }
  if (picked < 0) return subtitle_refused(404, "no_file", "no playable file");
  const uw_file& file = files.files[static_cast<std::size_t>(picked)];
  if (const UwResult link = resolve_real(file, files.link); !link.ok())
    return subtitle_refused(502, "upstream", link.message);

  // The file's own identity names what is kept: a link may change while the file does not.
  const std::string key = id + "|" + std::to_string(season) + "|" + std::to_string(episode) + "|" + file.name + "|" +
                          std::to_string(file.size) + "|" + std::to_string(*track);
  const std::string path = u_cache_path("wsubs", key);
  const int ttl = quor_config_int("QUOR_SUBTITLE_TTL", 86400);
  if (auto kept = quor_cache_read(path, ttl)) return {200, {}, {}, std::move(*kept)};

  const uw_probe probe = probe_url(file.name, files.link);
  if (*track >= static_cast<int>(probe.subtitle_tracks.size()))
    return subtitle_refused(404, "no_track", "the file has no subtitle track " + std::to_string(*track));
  if (!uw_text_subtitle(probe.subtitle_tracks[static_cast<std::size_t>(*track)].codec))
    return subtitle_refused(404, "not_text", "this subtitle track is pictures: it plays with the stream");

  const int seconds = uw_ffprobe_limit();
  // One extraction of a track at a time: a request that finds one running waits for it.
  const auto lock = FileLock::take_within(path + ".lock", std::chrono::seconds(seconds));
  if (auto kept = quor_cache_read(path, ttl)) return {200, {}, {}, std::move(*kept)};
  if (!lock) return subtitle_refused(502, "upstream", "the subtitles are still being read");
  auto vtt = subtitle_extract(files.link, *track, uw_ffprobe_limit());
  if (!vtt) return subtitle_refused(502, "upstream", "the subtitles could not be read from the file");
  quor_write_file_atomic(path, *vtt);
  return {200, {}, {}, std::move(*vtt)};
}

}  // namespace quor::api
