/*
 * Finds which series are watched to the end by comparing watched episodes with those in the
 * catalogue's records. Ids are gathered into batches limited by encoded length, each batch is
 * fetched, and each record in the reply is checked against the caller's map.
 */
#include "api/user/series_watched.h"

#include <algorithm>

#include "api/catalog/details.h"
#include "api/catalog/details_build.h"
#include "api/core/two_names.h"
#include "common/text_codec.h"

namespace quor::api {

// Seasons with no number, a number below 1 or no episode array are skipped. The set drops
// duplicates and keeps the pairs sorted for the comparison below.
UsEpisodes us_regular_episodes(const json::Value& record) {
  UsEpisodes out;
  const json::Value* seasons = record.IsObject() ? two_names(record, "seasons", "Seasons") : nullptr;
  if (!seasons || !seasons->IsArray()) return out;
  for (const json::Value& s : seasons->GetArray()) {
    if (!s.IsObject() || !two_names(s, "season", "Season")) continue;
    const int season = det_int(s, "season", "Season");
    const json::Value* episodes = two_names(s, "episodes", "Episodes");
    if (season < 1 || !episodes || !episodes->IsArray()) continue;
    for (const json::Value& e : episodes->GetArray())
      if (e.IsObject()) out.emplace(season, det_int(e, "episodeIndex", "EpisodeIndex"));
  }
  return out;
}

// std::includes needs both ranges sorted, which the sets ensure. Extra watched pairs do no harm,
// and the empty check matters because an empty list would count as included.
bool us_series_watched(const json::Value& record, const UsEpisodes& watched) {
  const UsEpisodes all = us_regular_episodes(record);
  return !all.empty() && std::includes(watched.begin(), watched.end(), all.begin(), all.end());
}

std::set<std::string> us_watched_series(const std::map<std::string, UsEpisodes>& series) {
  std::set<std::string> out;
  const auto check = [&](const json::Value& record) {
    if (!record.IsObject()) return;
    // Matched by the record's own id, so the order of a reply and ids absent from it do not
    // matter.
    const auto found = series.find(std::string(det_text(record, "imDbId", "IMDbId")));
    if (found != series.end() && us_series_watched(record, found->second)) out.insert(found->first);
  };
  const auto ask = [&](const std::string& ids) {
    const QuorCacheReply reply = det_fetch_details(ids);
    const auto doc = reply.ok() ? json::Doc::parse(*reply.body) : std::nullopt;
    if (!doc) return;
    // One id asked gives its record; several, an array of the records found.
    if (doc->root().IsArray())
      for (const json::Value& record : doc->root().GetArray()) check(record);
    else
      check(doc->root());
  };
  // Measured as they go into the address, encoded.
  std::string ids;
  // Encoded length of `ids`, one byte per comma included. With nine-byte ids the first takes 9 and
  // each later one 10, so 200 ids make 1999 and the next starts a new batch.
  std::size_t bytes = 0;
  for (const auto& [id, episodes] : series) {
    const std::size_t size = percent_encode(id, ",").size();
    if (!ids.empty() && bytes + 1 + size > US_IDS_BYTES_MAX) {
      ask(ids);
      ids.clear();
      bytes = 0;
    }
    bytes += size + (ids.empty() ? 0 : 1);
    ids += (ids.empty() ? "" : ",") + id;
  }
  if (!ids.empty()) ask(ids);
  return out;
}

}  // namespace quor::api
