// Watch resolution: the fetchable link of a chosen file, the resume position, the title
// basics for the watch page, and the prewarm that runs the steps ahead of a watch request.
#include "api/user/watch.h"

#include <algorithm>
#include <cmath>

#include "api/catalog/details_title.h"
#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/upstream.h"
#include "api/user/continue.h"
#include "api/user/probe.h"
#include "api/user/progress.h"
#include "api/user/store.h"
#include "api/user/util.h"
#include "common/json.h"
#include "common/play_episode.h"
#include "common/text_codec.h"

namespace quor::api {

namespace {

// Tests the scheme prefix alone, in lower case; callers check the length separately.
bool http_link(std::string_view text) { return text.starts_with("https://") || text.starts_with("http://"); }

}  // namespace

// Direct entries give their own address; marker entries go through the link cache and then the
// link service. The output is cleared first and set just before a success, so a failure leaves it
// empty.
UwResult resolve_real(const uw_file& file, std::string& link) {
  link.clear();
  if (!file.is_marker) {
    if (!http_link(file.uri)) return {-3, "unknown entry shape"};
    // files_parse leaves an entry unmarked when no slash follows the marker host. Such an address
    // has no path to ask the link service for, so it must not pass as a direct link.
    if (file.uri.find(uw_marker_host()) != std::string::npos) return {-3, "marker without a path"};
    link = file.uri;
    return {};
  }
  if (!file.marker_path.starts_with("/")) return {-3, "marker without a path"};

  // The cache key is the marker path alone, so titles and users that share a file also share its
  // resolved link.
  const std::string path = u_cache_path("wlink", file.marker_path);
  if (const auto cached = quor_cache_read(path, quor_config_int("QUOR_WATCH_LINK_TTL", 600))) {
    if (cached->size() > 8 && http_link(*cached)) {
      link = *cached;
      return {};
    }
  }
  const std::string url = join_url(quor_config("QUOR_GETLINK_BASE", UW_GETLINK_DEFAULT), "/cdn/Drive/GetLink") +
                          "?path=" + percent_encode(file.marker_path) +
                          "&payload=&redirect=false&preferCDN=true&preferBaseline=true&reason=dravel-quor-api";
  const QuorHttpReply reply = quor_http_request("GET", url, std::nullopt, "", quor_http_timeout(0) + 30);
  if (reply.status == 0 || !reply.body) return {-2, "GetLink unreachable"};
  if (reply.status != 200) return {-2, "GetLink http " + std::to_string(reply.status)};
  std::string_view body = *reply.body;
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r' || body.back() == ' ' || body.back() == '"'))
    body.remove_suffix(1);
  const std::size_t counted = body.size();
  if (body.starts_with("\"")) body.remove_prefix(1);
  if (counted <= 7 || !http_link(body)) return {-2, "GetLink returned no link"};
  link = std::string(body.substr(0, 2047));
  // The shortened text is what gets stored, so a cached answer equals the fresh one.
  quor_write_file_atomic(path, link);
  return {};
}

// The store keeps a position as a fraction of the running time. The newest record that fits the
// file wins, and its fraction is scaled by the duration: 0.25 of 7200 seconds resumes at 1800.
double uw_resume(std::string_view user, int profile, std::string_view imdb, int season, int episode, std::int64_t size,
                 std::int64_t duration) {
  if (user.empty() || imdb.empty() || duration <= 0) return 0;
  // The prefix ends with "_": episode 1 must not also match episodes 10-19.
  const auto prefix = up_position_prefix(user, profile, imdb, season, episode);
  if (!prefix) return 0;
  const auto records = kv_records(kv_starts_with(*prefix));
  if (!records) return 0;
  const quor::json::Value* winner = nullptr;
  std::string_view winner_updated;
  double winner_value = 0;
  for (const auto& rec : records->root().GetArray()) {
    if (!rec.IsObject()) continue;
    const double v = u_jnum(&rec, "value", "Value", -1);
    const double m = u_jnum(&rec, "p7", "P7", -1);
    // Skips positions at the very start or end, and records without a value, which read as -1. The
    // negated form also rejects NaN, for which both comparisons are false.
    if (!(v >= 0.02 && v <= 0.98)) continue;
    // The key's N is the player's duration in ms, rounded; `duration` is whole seconds.
    const bool by_size = size > 0 && m == static_cast<double>(size);
    // With a duration of 5400, a value of 5400499 matches and 5401000 does not, because the bound
    // is strict.
    const bool by_duration = std::fabs(m - static_cast<double>(duration) * 1000.0) < 1000.0;
    // A record with no positive size or duration, including a missing one read as -1, cannot
    // contradict the file and is kept.
    if (!(by_size || by_duration || m <= 0)) continue;
    const std::string_view updated = u_jstr(&rec, "recordUpdated", "RecordUpdated");
    // Timestamps are compared as text, so their text order must be their time order. On a tie the
    // earlier record stays, and one without a timestamp never wins.
    if (updated > winner_updated) {
      winner = &rec;
      winner_updated = updated;
      winner_value = v;
    }
  }
  return winner ? static_cast<double>(duration) * winner_value : 0;
}

// Failing to fetch or parse returns with read still false; every later return has it true, even
// with empty fields. uw_prewarm needs that difference to tell an unknown title from a movie.
uw_title_basics uw_basics(std::string_view imdb) {
  uw_title_basics out;
  const QuorCacheReply reply = quor_cache_fetch({.path = "/api/AAA/GetMovieBasics?ids=" + percent_encode(imdb),
                                                 .key = imdb,
                                                 .limit_setting = "QUOR_BASICS_TTL",
                                                 .limit_default = 21600,
                                                 .prefix = "wbasics",
                                                 .shape = QuorShape::objects});
  if (!reply.ok()) return out;
  const auto doc = quor::json::Doc::parse(*reply.body);
  if (!doc) return out;
  // The service answered: a title it does not name is no series of its.
  out.read = true;
  const quor::json::Value* chosen = nullptr;
  if (doc->root().IsArray()) {
    for (const auto& item : doc->root().GetArray())
      if (item.IsObject() && u_jstr(&item, "imDbId", "IMDbId") == imdb) {
        chosen = &item;
        break;
      }
    // When no item carries the requested id, the first one is used.
    if (!chosen && !doc->root().Empty()) chosen = &doc->root()[0];
  } else if (doc->root().IsObject()) {
    chosen = &doc->root();
  }
  if (!chosen || !chosen->IsObject()) return out;
  const std::string_view title = u_jstr(chosen, "title", "Title");
  // A title that is too long is left out, not cut; the poster is treated the same way.
  if (title.size() < 256) out.title = title;
  if (const auto year = u_jint(chosen, "year", "Year", 0); year > 0) out.year = std::to_string(year).substr(0, 7);
  const std::string_view poster = u_jstr(chosen, "posterUrl", "PosterUrl");
  if (poster.starts_with("https://") && poster.size() < 512) out.poster = poster;
  out.is_show = u_jbool(chosen, "isShow", "IsShow") || u_jbool(chosen, "isTVShow", "IsTVShow");
  return out;
}

// A movie asked for with -1 and -1 gives "tt0111161|0|0", the same key as season 0, episode 0.
std::string uw_play_key(std::string_view imdb, int season, int episode) {
  return std::string(imdb) + "|" + std::to_string(std::max(season, 0)) + "|" + std::to_string(std::max(episode, 0));
}

// Index 0 of season 1, episode 2, streamed, gives "tt0111161|1|2|v0|stream".
std::string uw_play_variant_key(std::string_view imdb, int season, int episode, int index, bool streamed) {
  return uw_play_key(imdb, season, episode) + "|v" + std::to_string(index) + (streamed ? "|stream" : "|file");
}

int uw_play_ttl() { return quor_config_int("QUOR_WATCH_PLAY_TTL", 600); }

// Seasons or episodes without an integer number are skipped. Nothing is sorted: the model's order
// is the play order that uw_playable_files walks.
std::vector<EpisodeRef> uw_series_episodes(std::string_view imdb) {
  std::vector<EpisodeRef> out;
  const TitleAnswer answer = det_title(imdb, -1);
  const json::Value* seasons = answer.doc ? json::get(answer.doc->root(), "seasons") : nullptr;
  if (!seasons || !seasons->IsArray()) return out;
  for (const json::Value& s : seasons->GetArray()) {
    const json::Value* number = json::get(s, "season");
    const json::Value* episodes = json::get(s, "episodes");
    if (!number || !number->IsInt() || !episodes || !episodes->IsArray()) continue;
    for (const json::Value& e : episodes->GetArray())
      if (const json::Value* index = json::get(e, "index"); index && index->IsInt())
        out.push_back({number->GetInt(), index->GetInt()});
  }
  return out;
}

// The search stops at the first place with a positive episode, so the places must come newest
// first.
UwEpisode uw_series_episode(std::string_view user, int profile, std::string_view imdb) {
  std::optional<EpisodePlace> newest;
  if (const auto places = user.empty() ? std::nullopt : uc_title_places(user, profile, imdb))
    for (const uc_place& p : *places)
      if (p.episode > 0) {  // a series' places are its episodes
        newest = EpisodePlace{{p.season, p.episode}, p.fraction};
        break;
      }
  // An unfinished place decides alone; the list is read only when the order matters.
  std::vector<EpisodeRef> episodes;
  // Skipping the list avoids building the title model when the viewer is still in the middle of an
  // episode.
  if (!newest || newest->fraction >= PLAY_WATCHED_FRACTION) episodes = uw_series_episodes(imdb);
  if (const auto choice = play_episode(episodes, newest)) return {choice->at.season, choice->at.episode};
  return {};
}

UwResult uw_playable_files(std::string_view imdb, std::string_view uid, UwEpisode& episode, uw_files& files) {
  UwResult loaded = files_load(imdb, episode.season, episode.episode, uid, files);
  // Only -3 means the episode has no file; success and upstream failure both end here.
  if (loaded.code != -3) return loaded;
  const std::vector<EpisodeRef> list = uw_series_episodes(imdb);
  auto at = std::find(list.begin(), list.end(), EpisodeRef{episode.season, episode.episode});
  if (at == list.end()) return loaded;
  // The increment comes first, so the episode already tried is skipped. The list runs across
  // seasons: after the last episode of season 1 comes the first of season 2.
  for (int tries = 0; ++at != list.end() && tries < UW_PLAYABLE_TRIES; ++tries) {
    uw_files later;
    // An upstream failure also stops the walk, since it does not show that the episode lacks a
    // file. The caller's episode then stays as it was.
    if (UwResult next = files_load(imdb, at->season, at->episode, uid, later); next.code != -3) {
      if (next.ok()) {
        episode = {at->season, at->episode};
        files = std::move(later);
      }
      return next;
    }
  }
  return loaded;
}

// Settles the episode, looks for a fresh play record, then loads the files, picks one, resolves
// its link and probes it. Each step needs the result of the one before.
UwPrewarm uw_prewarm(std::string_view uid, int profile, std::string_view imdb, int season, int episode, UwWarm depth) {
  UwPrewarm out{0, season, episode};
  if (!u_imdb_ok(imdb)) return {-1, season, episode};
  // Works on the shared answer, so a failure still names the episode settled by then.
  const auto failed = [&out](int result) {
    out.result = result;
    return out;
  };
  // The watch request reads the basics first, and a series asked for without an episode
  // plays the one uw_series_episode names: warm exactly that.
  const uw_title_basics basics = uw_basics(imdb);
  if (season < 0) {
    // Without the basics a series cannot be told from a movie: nothing is warmed as one.
    if (!basics.read) return failed(-3);
    if (basics.is_show) {
      const UwEpisode e = uw_series_episode(uid, profile, imdb);
      out.season = e.season;
      out.episode = e.episode;
    }
  }
  const std::string play = u_cache_path("wplay", uw_play_key(imdb, out.season, out.episode));
  // A fresh play record ends the work with result 0 at either depth, before any file list is
  // loaded.
  if (quor_cache_fresh(quor_file_age(play), uw_play_ttl())) return out;
  uw_files files;
  UwResult loaded;
  if (out.season >= 0) {
    // A series plays on from the episode Play opens when that one has no file.
    UwEpisode episode{out.season, out.episode};
    loaded = uw_playable_files(imdb, uid, episode, files);
    out.season = episode.season;
    out.episode = episode.episode;
  } else {
    loaded = files_load(imdb, out.season, out.episode, uid, files);
  }
  // The codes change meaning here: -3 from the file list, nothing to play, becomes -2, and its -1,
  // upstream failure, becomes -3.
  if (!loaded.ok()) return failed(loaded.code == -3 ? -2 : -3);
  const int chosen = pick(files);
  if (chosen < 0) return failed(-2);
  if (depth == UwWarm::files) return out;
  const uw_file& file = files.files[static_cast<std::size_t>(chosen)];
  if (!resolve_real(file, files.link).ok()) return failed(-3);
  // The probe's outcome does not affect the result.
  probe_url(file.name, files.link);
  return out;
}

}  // namespace quor::api
