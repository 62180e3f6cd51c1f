// Building a stream session: reuse of a live play record, else the file list, the link,
// the probe, the resume position and the choice between direct play and a transcoding job.
#include "api/user/stream.h"

#include <algorithm>

#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/request.h"
#include "api/core/upstream.h"
#include "api/user/stream_record.h"
#include "api/user/thumbs.h"
#include "api/user/util.h"
#include "common/text_codec.h"

namespace quor::api {

namespace {

// A query integer as the route frame reads it: `fallback` for empty, non-numeric or <= 0.
int query_int(std::string_view text, int fallback) {
  if (text.empty()) return fallback;
  const auto n = quor_parse_ll(text.substr(0, 31));
  if (!n) return fallback;
  const long long r = std::min<long long>(*n, 1000000000);
  return r <= 0 ? fallback : static_cast<int>(r);
}

std::string streaming_base() { return quor_config("QUOR_STREAMING_URL", UW_STREAMING_DEFAULT); }

bool record_alive(const PlayRecord& rec) {
  if (rec.stream_url.empty()) return false;
  if (rec.direct) {
    const int status = quor_http_request("HEAD", rec.stream_url, std::nullopt, "", 8).status;
    return status == 200 || status == 206 || status == 301 || status == 302;
  }
  if (rec.job_id.empty()) return false;
  const QuorHttpReply reply =
      quor_http_get_url(join_url(streaming_base(), "/api") + "?job=" + percent_encode(rec.job_id), 5);
  if (!reply.ok()) return false;
  const auto doc = quor::json::Doc::parse(*reply.body);
  const quor::json::Value* job = doc ? quor::json::get(doc->root(), "job") : nullptr;
  if (!job || !job->IsObject()) return false;
  const std::string_view status = u_jstr(job, "status", "Status");
  return status == "running" || status == "ended";
}

UwResult start_job(uw_watch& w) {
  std::string url = join_url(streaming_base(), "/api") + "?src=" + percent_encode(w.files.link) + "&mode=hls";
  url += "&vcodec=" + percent_encode(quor_config("QUOR_STREAM_VCODEC", "h264"));
  url += "&acodec=" + percent_encode(quor_config("QUOR_STREAM_ACODEC", "aac"));
  url += "&scale=" + percent_encode(quor_config("QUOR_STREAM_SCALE", "720p"));
  url += "&preset=" + percent_encode(quor_config("QUOR_STREAM_PRESET", "veryfast"));
  url += "&crf=" + std::to_string(quor_config_int("QUOR_STREAM_CRF", 23));
  url += "&abitrate=" + percent_encode(quor_config("QUOR_STREAM_ABITRATE", "128k"));
  url += "&segdur=" + std::to_string(quor_config_int("QUOR_STREAM_SEGDUR", 4));
  // No "start": the job streams the file from its beginning, so the stream's time is the
  // file's own. The play record reuses the job for every profile and for later requests,
  // whose resume points differ; the player seeks to the resume point it is given.
  const QuorHttpReply reply =
      quor_http_request("POST", url, std::string_view(), "application/x-www-form-urlencoded", quor_http_timeout(0));
  if (reply.status == 0 || !reply.body) return {-3, "quor-streaming unreachable"};
  if (reply.status != 200) return {-3, "quor-streaming http " + std::to_string(reply.status)};
  const auto doc = quor::json::Doc::parse(*reply.body);
  if (!doc) return {-3, "quor-streaming reply is not JSON"};
  w.stream_url = u_jstr(&doc->root(), "stream_url", "StreamUrl");
  w.job_id = u_jstr(&doc->root(), "job_id", "JobId");
  if (w.stream_url.empty()) return {-3, "quor-streaming sent no stream URL"};
  return {};
}

void list_versions(uw_watch& w, const std::vector<uw_file>& files, int playing) {
  w.versions.clear();
  for (const uw_file& f : files) w.versions.push_back(f.name);
  w.version = playing;
}

// Takes over the live session of `rec`. `files` is the title's file list when the caller
// has it (the file playing at `picked`); else only the record's file is known and the
// list's other entries are placeholders.
void reuse(const PlayRecord& rec, uw_watch& w, std::string_view user, int profile, const uw_files* files = nullptr,
           int picked = 0) {
  w.direct = rec.direct;
  w.stream_url = rec.stream_url;
  w.job_id = rec.job_id;
  w.probe = rec.probe;
  w.duration = rec.duration;
  if (files) {
    w.files = *files;
    w.picked = picked;
  } else {
    w.files.files.assign(static_cast<std::size_t>(std::clamp<std::int64_t>(rec.files, 1, UW_FILES_MAX)), uw_file{});
    w.files.files[0] = rec.file;
    w.picked = 0;
  }
  w.files.link = rec.real_url;
  const std::int64_t duration = rec.duration > 0 ? rec.duration : rec.file.duration;
  if (!user.empty() && !w.id.empty() && duration > 0)
    w.resume = uw_resume(user, profile, w.id, std::max(w.season, 0), std::max(w.episode, 0), rec.file.size, duration);
}

// The live play record at `path` (none when missing, stale, unreadable or no longer
// answering).
std::optional<PlayRecord> live_record(const std::string& path) {
  const auto text = quor_cache_read(path, uw_play_ttl());
  if (!text) return std::nullopt;
  auto rec = play_record_read(*text);
  if (!rec || !record_alive(*rec)) return std::nullopt;
  return rec;
}

}  // namespace

UwQuery uw_query() {
  const auto text = [](std::string_view name, std::size_t size) { return quor_query(name, size).value_or(""); };
  return {text("id", 16), text("s", 16), text("e", 16), text("v", 16), text("stream", 4)};
}

bool uw_direct_ok(const uw_probe& p) {
  if (!p.probed || p.video != "h264") return false;
  if (!(p.audio == "aac" || p.audio == "mp3" || p.audio.empty())) return false;
  const std::string_view c = p.container;
  return c == "mp4" || c.starts_with("mov,") || c.find("mp4") != std::string_view::npos ||
         c.find("mov") != std::string_view::npos;
}

UwResult uw_build(const UwQuery& query, uw_watch& w, std::string_view user, int profile) {
  w = uw_watch{};
  w.id = query.id.substr(0, 15);
  if (!u_imdb_ok(w.id)) return {-1, "id must be tt\xE2\x80\xA6"};
  if (!query.s.empty() && !query.e.empty()) {
    w.season = query_int(query.s, 0);
    w.episode = query_int(query.e, 1);
  }
  const uw_title_basics basics = uw_basics(w.id);
  w.title = basics.title;
  w.year = basics.year;
  w.poster = basics.poster;
  w.is_show = basics.is_show;
  // A series is never played as a movie: without the basics, a title asked for without an
  // episode cannot be told from one.
  if (!basics.read && w.season < 0) return {-3, "the title's basics could not be read"};
  // A series asked for without an episode resumes the one in progress, else plays the
  // first: the player reports progress for exactly the episode it plays.
  if (w.is_show && w.season < 0) {
    UwEpisode e = uw_series_episode(user, profile, w.id);
    // When that episode has no file, the next one that has (the file list is kept).
    uw_files ahead;
    uw_playable_files(w.id, user, e, ahead);
    w.season = e.season;
    w.episode = e.episode;
  }

  // The default file's session is kept under the episode's key; a version or the stream
  // asked for is kept under a key that also names the file's index and the way it plays,
  // and is reused only while that index still names the same file.
  const bool streamed = query.stream == "1";
  const bool chosen = !query.v.empty() || streamed;
  std::string play_path = u_cache_path("wplay", uw_play_key(w.id, w.season, w.episode));
  if (!chosen) {
    if (const auto rec = live_record(play_path)) {
      reuse(*rec, w, user, profile);
      // The versions come from the file list, which the record's build left in the cache.
      uw_files all;
      if (files_load(w.id, w.season, w.episode, user, all).ok()) list_versions(w, all.files, pick(all));
      return {};
    }
  }

  if (UwResult loaded = files_load(w.id, w.season, w.episode, user, w.files); !loaded.ok())
    return {loaded.code == -3 ? -2 : -3, std::move(loaded.message)};
  w.picked = pick(w.files);
  if (chosen) {
    const auto v = quor_parse_ll(query.v.substr(0, 15));
    if (v && *v >= 0 && *v < static_cast<long long>(w.files.files.size())) w.picked = static_cast<int>(*v);
  }
  if (w.picked < 0) return {-2, "no playable file"};
  if (chosen) {
    play_path = u_cache_path("wplay", uw_play_variant_key(w.id, w.season, w.episode, w.picked, streamed));
    const std::string& name = w.files.files[static_cast<std::size_t>(w.picked)].name;
    if (const auto rec = live_record(play_path); rec && rec->file.name == name) {
      const uw_files files = w.files;
      reuse(*rec, w, user, profile, &files, w.picked);
      list_versions(w, w.files.files, w.picked);
      return {};
    }
  }
  list_versions(w, w.files.files, w.picked);
  const uw_file& file = w.files.files[static_cast<std::size_t>(w.picked)];
  {
    // A slow link service or file host must leave the resume lookup and the transcoding
    // job (the way an unprobed file plays) their share of the route's time.
    const QuorBudgetReserve job(quor_fallback_reserve_ms());
    if (UwResult link = resolve_real(file, w.files.link); !link.ok())
      return {link.code == -3 ? -2 : -3, std::move(link.message)};
    w.probe = probe_url(file.name, w.files.link);
  }
  w.duration = file.duration > 0 ? file.duration : static_cast<std::int64_t>(w.probe.duration);
  if (!user.empty() && !w.id.empty() && w.duration > 0)
    w.resume = uw_resume(user, profile, w.id, std::max(w.season, 0), std::max(w.episode, 0), file.size, w.duration);

  if (!streamed && uw_direct_ok(w.probe)) {
    w.direct = true;
    w.stream_url = w.files.link;
  } else if (UwResult job = start_job(w); !job.ok()) {
    return job;
  }
  quor_write_file_atomic(play_path, uw_play_record(w));
  // The file's first play: its seek previews are made behind it.
  uw_thumbs_start(file, w.files.link, static_cast<double>(w.duration));
  return {};
}

}  // namespace quor::api
