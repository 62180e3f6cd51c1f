// Watch resolution: the video files the catalogue service has indexed for a title, the
// choice of one by quality tier, its entry turned into a fetchable link (through the link
// service for entries on the marker host), the title's basics for the watch page, the
// resume position kept in the position keys, and the prewarm that caches all of it ahead
// of a watch request.
//
// Cache files: "wfiles" (the GetFiles reply, QUOR_WATCH_FILES_TTL, 600 s), "wlink" (a
// resolved marker link, QUOR_WATCH_LINK_TTL, 600 s), "wbasics" (GetMovieBasics,
// QUOR_BASICS_TTL, 21600 s), "wplay" (the play record of the stream session,
// QUOR_WATCH_PLAY_TTL, 600 s).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/play_episode.h"

namespace quor::api {

using quor::EpisodeRef;

inline constexpr std::size_t UW_FILES_MAX = 32;
// No real marker host is known yet; the reserved ".invalid" domain never resolves.
inline constexpr std::string_view UW_MARKER_HOST_DEFAULT = "marker-cdn.drive-entries.dravel.invalid";
inline constexpr std::string_view UW_GETLINK_DEFAULT = "https://getlink.dravel.invalid";

// Result codes of the watch functions: 0 success, -1 bad input or (files_load) upstream
// failure, -2 nothing to play or (resolve_real) link service failure, -3 upstream failure
// or (files_load, resolve_real) nothing usable. Each function documents its own mapping.
struct UwResult {
  int code = 0;
  std::string message;

  bool ok() const { return code == 0; }
};

struct uw_file {
  std::string name;         // at most 511 bytes
  std::string marker_path;  // percent-decoded path after the marker host, at most 1023 bytes
  std::string uri;          // the first entry's address, at most 2047 bytes
  bool is_marker = false;
  std::int64_t size = 0;
  std::int64_t duration = 0;  // seconds
  int season = 0;
  int episode = 0;
  int width = 0;
  int height = 0;
  std::string extension;  // at most 15 bytes
};

struct uw_files {
  std::vector<uw_file> files;  // at most UW_FILES_MAX, in reply order
  std::string link;            // the chosen file's fetchable link
};

// QUOR_MARKER_HOST, else UW_MARKER_HOST_DEFAULT.
std::string uw_marker_host();

// Reads a GetFiles reply (an array of files, or an object with "files"): 0, -1 not a file
// list, -3 no usable file.
UwResult files_parse(std::string_view body, uw_files& files, std::string_view marker_host);
UwResult files_parse(std::string_view body, uw_files& files);
// The file list of a title (season and episode -1 when not given), from the cache or the
// service: 0, -1 upstream failure, -3 nothing to play.
UwResult files_load(std::string_view imdb, int season, int episode, std::string_view uid, uw_files& files);
// Index of the file to play: lowest quality tier (1080 before 720 before unmarked before
// 4K), then the longest, then the largest; -1 for an empty list.
int pick(const uw_files& files);
int uw_tier(const uw_file& file);
// The fetchable link of `file`: 0, -2 link service failure, -3 an entry that cannot be
// resolved.
UwResult resolve_real(const uw_file& file, std::string& link);

// Resume position in seconds (0 when none) from the position keys of exactly this title
// and episode. A key matches the file by its size, or by a duration in milliseconds within
// a second of `duration` (either side may have been rounded).
double uw_resume(std::string_view user, int profile, std::string_view imdb, int season, int episode, std::int64_t size,
                 std::int64_t duration);

struct uw_title_basics {
  std::string title;   // below 256 bytes
  std::string year;    // below 8 bytes
  std::string poster;  // an https address below 512 bytes
  bool is_show = false;
  bool read = false;  // the service answered: is_show can be trusted
};
// The title's basics for the watch page; empty fields when the service has none.
uw_title_basics uw_basics(std::string_view imdb);

// Key of the play record: the title id, season and episode with negatives raised to 0.
std::string uw_play_key(std::string_view imdb, int season, int episode);
// Key of the play record of a file chosen by version (`index` into the file list) or played
// as a stream though it could play directly: the episode's key, the index and the way.
std::string uw_play_variant_key(std::string_view imdb, int season, int episode, int index, bool streamed);
int uw_play_ttl();

struct UwEpisode {
  int season = 1;
  int episode = 1;
};
// The episodes of series `imdb` in its order, season by season, as its title model lists
// them; empty when the model cannot be built.
std::vector<EpisodeRef> uw_series_episodes(std::string_view imdb);
// The episode a series opens on when none is asked for, as play_episode decides it from
// this user and profile's newest place of the series; S1E1 when nothing can be decided.
UwEpisode uw_series_episode(std::string_view user, int profile, std::string_view imdb);

// How many episodes after one with no file uw_playable_files looks at.
inline constexpr int UW_PLAYABLE_TRIES = 8;
// The file list of `episode`, or, when the service has none for it (-3), of the first of
// the following UW_PLAYABLE_TRIES episodes in the series' order that has one; `episode` is
// then moved to it. Codes as files_load.
UwResult uw_playable_files(std::string_view imdb, std::string_view uid, UwEpisode& episode, uw_files& files);

struct UwPrewarm {
  int result = 0;   // 0 ready, -1 invalid title id, -2 nothing to play, -3 upstream failure
  int season = -1;  // the episode warmed (-1 for a movie)
  int episode = -1;
};
// How far a prewarm goes: the file list only, enough to know whether there is anything to
// play, or all that the watch request reads.
enum class UwWarm { files, all };
// How long a caller may reuse the answer of a check (UwWarm::files) without asking again.
inline constexpr long long UW_CHECK_CLIENT_MAX_AGE = 5;

// Fetches and caches what the watch request for the same query reads: the title basics,
// and the file list, link and probe of the episode it plays (a series asked without one:
// uw_series_episode; an episode without a file: the next that has one, uw_playable_files,
// named in the answer); with UwWarm::files it stops once a file is chosen.
UwPrewarm uw_prewarm(std::string_view uid, int profile, std::string_view imdb, int season, int episode,
                     UwWarm depth = UwWarm::all);

}  // namespace quor::api
