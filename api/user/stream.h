// The stream session: what a browser player opens for a title. Direct play of the file's
// own link when a stored probe says the browser can play it unchanged, else an HLS stream
// from a transcoding job of the streaming service. A play record in the cache ("wplay",
// QUOR_WATCH_PLAY_TTL) lets repeated requests reuse the link or job while it still answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/user/probe.h"
#include "api/user/watch.h"
#include "common/json.h"

namespace quor::api {

// No real address is known yet; the reserved ".invalid" domain never resolves.
inline constexpr std::string_view UW_STREAMING_DEFAULT = "https://quor-streaming.dravel.invalid";

struct uw_watch {
  std::string id;
  std::string title;
  std::string year;
  std::string poster;
  bool is_show = false;
  int season = -1;  // -1 unless both "s" and "e" were given
  int episode = -1;
  int picked = -1;            // index of the chosen file in `files`
  std::int64_t duration = 0;  // seconds
  double resume = 0;          // seconds
  bool direct = false;
  std::string stream_url;
  std::string job_id;
  uw_probe probe;
  uw_files files;
  // The versions a viewer can switch between: the names of every file of the title (in the
  // file list's order) and the index of the one playing; empty when the list is unknown.
  std::vector<std::string> versions;
  int version = -1;
};

// The query of a watch request: "id", "s", "e", "v" (a version: an index into the file
// list, instead of the file `pick` chooses) and "stream" ("1": the HLS stream even when the
// file could play directly, for its audio and subtitle renditions) as given.
struct UwQuery {
  std::string id;
  std::string s;
  std::string e;
  std::string v;
  std::string stream;
};
// Reads "id", "s", "e", "v" and "stream" from this request's query.
UwQuery uw_query();

// True when the browser can play the probed file unchanged: probed h264, aac/mp3/no audio,
// an MP4 or QuickTime container.
bool uw_direct_ok(const uw_probe& probe);

// Fills `watch`: 0 ready, -1 invalid title id, -2 nothing to play, -3 upstream failure
// (with the reason). `user` may be empty (then no resume position).
UwResult uw_build(const UwQuery& query, uw_watch& watch, std::string_view user, int profile);

// The watch document.
quor::json::Doc uw_model(const uw_watch& watch);

// The play record of a built watch, as stored.
std::string uw_play_record(const uw_watch& watch);

}  // namespace quor::api
