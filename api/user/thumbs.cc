/*
 * Makes a sheet of seek previews and its WebVTT map in the background and reads them back from the
 * cache. uw_thumbs_start decides whether work is due and hands it to a detached job, which runs
 * ffmpeg under a lock and writes the sprite, then the map. Sprite and map are made apart but share
 * the spacing, the count and the tile constants, so a layout changed on one side alone would send
 * the player to the wrong picture.
 */
#include "api/user/thumbs.h"

#include <cmath>
#include <cstdio>

#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/detached.h"
#include "api/core/file_lock.h"
#include "api/user/media_tool.h"
#include "api/user/probe.h"
#include "api/user/probe_hosts.h"
#include "api/user/util.h"

namespace quor::api {

namespace {

// Name and size stand for the file, not its link, so a new link finds the same pictures.
std::string thumb_key(const uw_file& file) { return file.name + "|" + std::to_string(file.size); }
std::string thumb_path(const uw_file& file, UwThumbPart part) {
  return u_cache_path(part == UwThumbPart::map ? "wthumbvtt" : "wthumbjpg", thumb_key(file));
}
int thumb_ttl() { return quor_config_int("QUOR_THUMBNAIL_TTL", 7 * 86400); }

int thumb_count(double duration) {
  return std::max(1, static_cast<int>(std::ceil(duration / uw_thumb_every(duration))));
}

std::string clock_text(double seconds) {
  const long long ms = std::llround(seconds * 1000);
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                ms % 1000);
  return text;
}

// The sprite of `link`: key frames only, one every `every` seconds, scaled into the
// preview box, in rows of UW_THUMB_COLUMNS.
std::optional<std::string> make_sprite(std::string_view link, double duration, int seconds) {
  if (!uw_probe_link_ok(link) || !uw_probe_host_ok(link)) return std::nullopt;
  const auto program = media_tool_program("ffmpeg", "QUOR_FFMPEG_BIN");
  if (!program) return std::nullopt;
  const int count = thumb_count(duration);
  // Rounded up: 101 pictures need 11 rows, the last with one picture.
  const int rows = (count + UW_THUMB_COLUMNS - 1) / UW_THUMB_COLUMNS;
  char filter[256];
  // Scaling keeps the shape and padding fills each cell to the full box, since the map counts in
  // whole cells. tile joins the cells into one frame, so -frames:v 1 is the whole sheet.
  std::snprintf(filter, sizeof filter,
                "fps=1/%d,scale=%d:%d:force_original_aspect_ratio=decrease,pad=%d:%d:-1:-1,tile=%dx%d",
                uw_thumb_every(duration), UW_THUMB_WIDTH, UW_THUMB_HEIGHT, UW_THUMB_WIDTH, UW_THUMB_HEIGHT,
                UW_THUMB_COLUMNS, rows);
  std::vector<std::string> args = {*program, "-v", "quiet", "-nostdin", "-skip_frame", "nokey"};
  for (std::string& a : media_tool_input(link, seconds)) args.push_back(std::move(a));
  args.insert(args.end(), {"-an", "-sn", "-dn", "-vf", filter, "-frames:v", "1", "-q:v", "6", "-f", "image2pipe",
                           "-c:v", "mjpeg", "-"});
  auto jpeg = media_tool_output(std::move(args), seconds, 16 << 20);
  if (!jpeg || !jpeg->starts_with("\xFF\xD8")) return std::nullopt;
  return jpeg;
}

}  // namespace

// Up to 4000 seconds the spacing stays 10; a file of 7200 needs 7200 / 400 = 18, which gives 400
// pictures.
int uw_thumb_every(double duration) {
  const int spread = static_cast<int>(std::ceil(duration / UW_THUMB_MAX));
  return std::max(UW_THUMB_EVERY, spread);
}

// Cue i points at column i % 10, row i / 10: cue 23 is at x 480, y 180. The last cue ends with the
// file, so 1005 seconds give 101 cues, the last from 1000 to 1005.
std::string uw_thumb_map(double duration) {
  std::string out = "WEBVTT\n";
  const int every = uw_thumb_every(duration);
  const int count = thumb_count(duration);
  for (int i = 0; i < count; ++i) {
    const double start = static_cast<double>(i) * every;
    const double end = std::min(duration, start + every);
    char cue[128];
    std::snprintf(cue, sizeof cue, "\n%s --> %s\nsprite.jpg#xywh=%d,%d,%d,%d\n", clock_text(start).c_str(),
                  clock_text(end).c_str(), i % UW_THUMB_COLUMNS * UW_THUMB_WIDTH,
                  i / UW_THUMB_COLUMNS * UW_THUMB_HEIGHT, UW_THUMB_WIDTH, UW_THUMB_HEIGHT);
    out += cue;
  }
  return out;
}

std::optional<std::string> uw_thumbs_kept(const uw_file& file, UwThumbPart part) {
  return quor_cache_read(thumb_path(file, part), thumb_ttl());
}

void uw_thumbs_start(const uw_file& file, std::string_view link, double duration) {
  if (quor_config_int("QUOR_THUMBNAILS", 1) == 0 || duration <= 0 || file.name.empty()) return;
  const std::string map = thumb_path(file, UwThumbPart::map);
  const std::string failed = u_cache_path("wthumbfail", thumb_key(file));
  if (quor_cache_fresh(quor_file_age(map), thumb_ttl()) ||
      quor_cache_fresh(quor_file_age(failed), quor_config_int("QUOR_PROBE_FAIL_TTL", UW_PROBE_FAIL_TTL_DEFAULT)))
    return;
  // A maker already at work holds the lock: no second one is started.
  if (!FileLock::try_take(map + ".lock")) return;
  const int seconds = quor_config_int("QUOR_THUMBNAIL_SECONDS", UW_THUMB_SECONDS_DEFAULT);
  // The job can outlive the call, so it holds copies; link is only a view and is made a string.
  quor_run_detached(seconds > 0 ? seconds : UW_THUMB_SECONDS_DEFAULT,
                    [file, link = std::string(link), duration, map, failed, seconds] {
                      const auto lock = FileLock::try_take(map + ".lock");
                      if (!lock || quor_cache_fresh(quor_file_age(map), thumb_ttl())) return;
                      const auto sprite = make_sprite(link, duration, seconds > 0 ? seconds : UW_THUMB_SECONDS_DEFAULT);
                      if (!sprite) {
                        // The mark holds off new attempts until QUOR_PROBE_FAIL_TTL has passed.
                        quor_write_file_atomic(failed, "failed");
                        return;
                      }
                      // The sprite first: a map is only ever there with its pictures.
                      quor_write_file_atomic(thumb_path(file, UwThumbPart::sprite), *sprite);
                      quor_write_file_atomic(map, uw_thumb_map(duration));
                    });
}

}  // namespace quor::api
