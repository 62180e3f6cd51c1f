// Probing a video file: a stored ffprobe document, ffprobe run on the spot, or name hints.
#include "api/user/probe.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <vector>

#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/file_lock.h"
#include "api/core/upstream.h"
#include "api/user/media_tool.h"
#include "api/user/probe_hosts.h"
#include "api/user/util.h"
#include "common/json.h"

namespace quor::api {

namespace {

bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Appends ffprobe's stream `s`, the `index`th of its kind, while the list has room.
void add_track(const quor::json::Value& s, int index, std::vector<uw_track>& tracks) {
  // Streams beyond the limit are dropped, so the tracks kept are the first ones of their kind.
  if (tracks.size() >= UW_TRACKS_MAX) return;
  const quor::json::Value* tags = quor::json::get_present(s, "tags");
  const auto tag = [tags](const char* name, std::size_t most) {
    return tags && tags->IsObject() ? std::string(u_jstr(tags, name, "").substr(0, most)) : std::string();
  };
  tracks.push_back(
      {index, std::string(u_jstr(&s, "codec_name", "").substr(0, 31)), tag("language", 15), tag("title", 63)});
}

}  // namespace

// Where the credits start: the first chapter whose title names them ("Credits", "End
// Credits", "Outro", "Ending"), in seconds; 0 when no chapter does.
double credits_start(const quor::json::Value& root) {
  // Chapters are tried in document order. One that matches but has no start above 0 is passed
  // over, so a later match can still answer: "Intro" at 0 and "End Credits" at 5400 give 5400.
  const quor::json::Value* chapters = u_jarr(&root, "chapters", "Chapters");
  if (!chapters) return 0;
  for (const auto& c : chapters->GetArray()) {
    const quor::json::Value* tags = quor::json::get_present(c, "tags");
    std::string title(tags && tags->IsObject() ? u_jstr(tags, "title", "").substr(0, 63) : std::string_view());
    // tolower is undefined for negative values, which bytes of non-ASCII titles can be where char
    // is signed; hence the cast.
    for (char& ch : title) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (!has(title, "credit") && !has(title, "outro") && !has(title, "ending")) continue;
    const double start = u_jnum(&c, "start_time", "", 0);
    if (start > 0) return start;
  }
  return 0;
}

// The comparison is exact and case-sensitive, so a codec not listed here counts as a picture
// subtitle.
bool uw_text_subtitle(std::string_view codec) {
  for (const std::string_view text : {"mov_text", "subrip", "srt", "ass", "ssa", "webvtt", "text"})
    if (codec == text) return true;
  return false;
}

// Matching is case-sensitive, which is why several spellings are listed, and the first group that
// matches decides the video codec. "Film.x265.AC3.mkv" gives hevc, matroska and ac3 when container
// and audio were empty; those two are never overwritten.
void hint_codec(std::string_view name, uw_probe& probe) {
  if (has(name, "x265") || has(name, "h265") || has(name, "HEVC") || has(name, "hevc") || has(name, "10bit"))
    probe.video = "hevc";
  else if (has(name, ".av1") || has(name, "AV1") || has(name, "av1"))
    probe.video = "av1";
  else if (has(name, "x264") || has(name, "h264") || has(name, "H264"))
    probe.video = "h264";
  if (probe.container.empty()) {
    if (has(name, ".mp4"))
      probe.container = "mp4";
    else if (has(name, ".mkv"))
      probe.container = "matroska";
    else if (has(name, ".webm"))
      probe.container = "webm";
  }
  if (probe.audio.empty() && has(name, "AC3")) probe.audio = "ac3";
}

bool probe_read(std::string_view document, std::string_view name, uw_probe& probe) {
  // Cleared before parsing, so a document that fails to parse leaves nothing of an earlier probe
  // behind.
  probe = {};
  const auto doc = quor::json::Doc::parse(document);
  if (!doc || !doc->root().IsObject()) return false;
  std::string video, audio;
  std::vector<uw_track> audio_tracks, subtitle_tracks;
  int audio_count = 0, subtitle_count = 0;
  if (const quor::json::Value* streams = u_jarr(&doc->root(), "streams", "Streams")) {
    for (const auto& s : streams->GetArray()) {
      const std::string_view type = u_jstr(&s, "codec_type", "");
      // The first video stream with a codec name wins; later ones, such as an embedded cover
      // picture, do not replace it.
      if (type == "video" && video.empty()) video = u_jstr(&s, "codec_name", "").substr(0, 31);
      if (type == "audio" && audio.empty()) audio = u_jstr(&s, "codec_name", "").substr(0, 31);
      // Each kind has its own counter: streams in the order video, audio, subtitle, audio give
      // audio indexes 0 and 1 and subtitle index 0.
      if (type == "audio") add_track(s, audio_count++, audio_tracks);
      if (type == "subtitle") add_track(s, subtitle_count++, subtitle_tracks);
    }
  }
  std::string container;
  if (const quor::json::Value* format = quor::json::get_present(doc->root(), "format"); format && format->IsObject()) {
    container = u_jstr(format, "format_name", "").substr(0, 63);
    // Duration and credits go straight into `probe`, so they are kept even when no video stream is
    // found below.
    probe.duration = u_jnum(format, "duration", "", 0);
  }
  probe.credits = credits_start(doc->root());
  // Without a video codec the document's audio, container and tracks are left out and the name
  // supplies the guesses. The call still succeeds, but `probed` stays false, which tells callers
  // the codecs are not from the file.
  if (video.empty()) {
    hint_codec(name, probe);
    return true;
  }
  probe.video = video;
  probe.audio = audio;
  probe.container = container;
  probe.audio_tracks = std::move(audio_tracks);
  probe.subtitle_tracks = std::move(subtitle_tracks);
  if (probe.audio.empty()) hint_codec(name, probe);
  probe.probed = true;
  return true;
}

bool uw_probe_link_ok(std::string_view link) {
  if (!(link.starts_with("http://") || link.starts_with("https://"))) return false;
  // Spaces, control characters and DEL are refused. The unsigned cast lets bytes from 0x80 up pass
  // where char is signed; they would otherwise compare as negative.
  for (const char c : link)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  return true;
}

int uw_ffprobe_limit() {
  long long limit = quor_config_int("QUOR_FFPROBE_TIMEOUT", UW_FFPROBE_TIMEOUT_DEFAULT);
  if (limit <= 0) limit = UW_FFPROBE_TIMEOUT_DEFAULT;
  // Division rounds down, so 900 ms left gives 0, which the callers treat as no time to probe.
  if (const auto left = quor_budget_left_ms()) limit = std::min(limit, *left / 1000);
  return static_cast<int>(limit);
}

std::optional<std::string> uw_ffprobe(std::string_view link, int limit) {
  // The link is checked before anything is looked up or started, so a refused link costs no
  // process.
  if (!uw_probe_link_ok(link) || !uw_probe_host_ok(link) || limit <= 0) return std::nullopt;
  const auto program = media_tool_program("ffprobe", "QUOR_FFPROBE_BIN");
  if (!program) return std::nullopt;
  // The program path must be first, because media_tool_output starts the first element. The same
  // limit then serves twice: as the tool's own read time-out and as the deadline for the whole
  // run.
  std::vector<std::string> args = {*program,        "-v",           "quiet",         "-print_format", "json",
                                   "-show_streams", "-show_format", "-show_chapters"};
  for (std::string& a : media_tool_input(link, limit)) args.push_back(std::move(a));
  return media_tool_output(std::move(args), limit, UW_FFPROBE_OUTPUT_MAX);
}

uw_probe probe_url(std::string_view name, std::string_view link) {
  uw_probe probe;
  // Turning probing off also bypasses documents already stored; the name alone is used.
  if (quor_config_int("QUOR_FFPROBE", 1) == 0) {
    hint_codec(name, probe);
    return probe;
  }
  const std::string path = u_cache_path("wprobe", link);
  auto stored = quor_cache_read(path, quor_config_int("QUOR_PROBE_TTL", 86400));
  // Success and failure are kept under separate names for the same link, each with its own
  // lifetime.
  const std::string failed = u_cache_path("wprobefail", link);
  const int limit = uw_ffprobe_limit();
  if (!stored && limit > 0 &&
      !quor_cache_fresh(quor_file_age(failed), quor_config_int("QUOR_PROBE_FAIL_TTL", UW_PROBE_FAIL_TTL_DEFAULT))) {
    // Nothing stored: probe the file now and keep the document for the next requests, or
    // remember for a while that this link could not be probed. One probe of a file runs at a
    // time: a request that finds one running waits for its document.
    if (const auto lock = FileLock::take_within(path + ".lock", std::chrono::seconds(limit))) {
      // Both files are looked at again under the lock, since the request that held it may have
      // just stored a document or a failure. Without this, each waiting request would run ffprobe
      // in turn.
      stored = quor_cache_read(path, quor_config_int("QUOR_PROBE_TTL", 86400));
      const bool failed_meanwhile =
          quor_cache_fresh(quor_file_age(failed), quor_config_int("QUOR_PROBE_FAIL_TTL", UW_PROBE_FAIL_TTL_DEFAULT));
      if (!stored && !failed_meanwhile) {
        // The limit is computed afresh because waiting for the lock has used up part of the
        // route's budget.
        stored = uw_ffprobe(link, uw_ffprobe_limit());
        quor_write_file_atomic(stored ? path : failed, stored ? *stored : std::string("failed"));
      }
    }
  }
  // Reached when there was no time, the lock was not obtained, or the probe failed now or
  // recently.
  if (!stored) {
    hint_codec(name, probe);
    return probe;
  }
  if (!probe_read(*stored, name, probe)) probe = {};
  return probe;
}

}  // namespace quor::api
