/*
 * Turns an upstream series record into the JSON model of its details. base_build writes the
 * members shared with other titles, then the season records are sorted and turned into objects,
 * and one of them is chosen to supply the `season...` members and, if it has one, the poster.
 * Member names are looked up in two spellings throughout.
 */
#include "api/catalog/series.h"

#include <vector>

#include "api/catalog/details_build.h"
#include "api/core/two_names.h"

namespace quor::api {

namespace {

// `record` points into the upstream document, which must outlive the list.
struct SeasonRecord {
  int number = 0;
  const json::Value* record = nullptr;
};

std::string season_label(int number) { return "Season " + std::to_string(number); }

// The season records of a series (objects with a "season"/"Season" member), ascending by
// number; records with equal numbers keep their upstream order.
std::vector<SeasonRecord> sorted_seasons(const json::Value& record) {
  std::vector<SeasonRecord> out;
  const json::Value* seasons = two_names(record, "seasons", "Seasons");
  if (!seasons || !seasons->IsArray()) return out;
  for (const json::Value& s : seasons->GetArray()) {
    // A record without a season number is dropped, but one whose number cannot be read stays:
    // "two" reads as 0 and so joins the specials.
    if (!s.IsObject() || !two_names(s, "season", "Season")) continue;
    const SeasonRecord entry{det_int(s, "season", "Season"), &s};
    // The search for a place runs from the back and passes only greater numbers, so equal ones
    // stay in upstream order: 2, 1a, 3, 1b becomes 1a, 1b, 2, 3.
    auto at = out.end();
    while (at != out.begin() && (at - 1)->number > entry.number) --at;
    out.insert(at, entry);
  }
  return out;
}

json::Value episode_object(json::Doc& doc, const json::Value& e) {
  const int index = det_int(e, "episodeIndex", "EpisodeIndex");
  const std::string_view title = det_text(e, "title", "Title");
  const json::Value* can_play = two_names(e, "canPlay", "CanPlay");
  json::Value out(rapidjson::kObjectType);
  json::add(out, "index", json::Value(index), doc.alloc());
  json::add(out, "title", title, doc.alloc());
  // Index 1 with "Pilot" gives "1. Pilot"; an index of 0, which a missing one also gives, leaves
  // the title alone.
  json::add(out, "label", index > 0 ? std::to_string(index) + ". " + std::string(title) : std::string(title),
            doc.alloc());
  json::add(out, "description", det_text(e, "description", "Description"), doc.alloc());
  json::add(out, "airDate", det_text(e, "airDate", "AirDate"), doc.alloc());
  json::add(out, "picture", det_text(e, "pictureUrl", "PictureUrl"), doc.alloc());
  json::add(out, "season", json::Value(det_int(e, "season", "Season")), doc.alloc());
  // Only a JSON true counts as playable; the number 1 gives false.
  json::add(out, "canPlay", json::Value(can_play && can_play->IsBool() && can_play->GetBool()), doc.alloc());
  return out;
}

json::Value season_object(json::Doc& doc, const SeasonRecord& s) {
  const json::Value& r = *s.record;
  json::Value out(rapidjson::kObjectType);
  json::add(out, "season", json::Value(s.number), doc.alloc());
  json::add(out, "label", season_label(s.number), doc.alloc());
  json::add(out, "poster", det_text(r, "posterUrl", "PosterUrl"), doc.alloc());
  json::add(out, "airDate", det_text(r, "airDate", "AirDate"), doc.alloc());
  json::add(out, "description", det_text(r, "description", "Description"), doc.alloc());
  json::Value episodes(rapidjson::kArrayType);
  const json::Value* list = two_names(r, "episodes", "Episodes");
  if (list && list->IsArray())
    for (const json::Value& e : list->GetArray())
      if (e.IsObject()) episodes.PushBack(episode_object(doc, e), doc.alloc());
  // The count is taken before the array is moved away, since a moved-from value is no longer an
  // array. It covers the objects kept, not all that upstream listed.
  const int count = static_cast<int>(episodes.Size());
  json::add(out, "episodes", std::move(episodes), doc.alloc());
  json::add(out, "episodeCount", json::Value(count), doc.alloc());
  return out;
}

// The season asked for; else the first regular season (the specials, season 0, open only
// when asked for or when they are all there is).
const SeasonRecord* choose(const std::vector<SeasonRecord>& seasons, int requested) {
  // The result points into `seasons`, so the vector must not change while it is used. The list is
  // ascending, which makes the first number above 0 the lowest regular season.
  if (seasons.empty()) return nullptr;
  if (requested >= 0)
    for (const SeasonRecord& s : seasons)
      if (s.number == requested) return &s;
  for (const SeasonRecord& s : seasons)
    if (s.number > 0) return &s;
  return &seasons.front();
}

}  // namespace

std::string det_year_range(int start_year, int end_year) {
  if (start_year <= 0) return {};
  std::string out = std::to_string(start_year);
  // The order of the checks matters: an end below 1 means still running, and must be caught before
  // the end is compared with the start.
  if (end_year < 1) return out + " \u2013";
  if (end_year != start_year) out += " \u2013 " + std::to_string(end_year);
  return out;
}

json::Doc det_tv_model(const json::Value* record, const json::Value* basics, std::optional<std::string_view> country,
                       const avail_sets* sets, int season) {
  json::Doc doc;
  json::Value& root = doc.set_object();
  // Without a usable record the model is an empty object, not null.
  if (!record || !record->IsObject()) return doc;
  const TitleFields fields(*record);
  base_build(fields, basics, *record, doc, root, country, sets);
  json::Allocator& a = doc.alloc();

  const std::string years = det_year_range(fields.start_year, fields.end_year);
  json::add(root, "yearRange", years, a);
  const std::vector<SeasonRecord> seasons = sorted_seasons(*record);
  json::Value list(rapidjson::kArrayType);
  for (const SeasonRecord& s : seasons) list.PushBack(season_object(doc, s), a);
  json::add(root, "seasons", std::move(list), a);

  const SeasonRecord* chosen = choose(seasons, season);
  const std::string_view poster = chosen ? det_text(*chosen->record, "posterUrl", "PosterUrl") : "";
  // -1 marks a series without seasons, since 0 is a real season number.
  json::add(root, "season", json::Value(chosen ? chosen->number : -1), a);
  json::add(root, "seasonCount", json::Value(static_cast<int>(seasons.size())), a);
  json::add(root, "seasonLabel", chosen ? season_label(chosen->number) : std::string(), a);
  json::add(root, "seasonPoster", poster, a);
  json::add(root, "seasonDescription", chosen ? det_text(*chosen->record, "description", "Description") : "", a);
  json::add(root, "seasonAirDate", chosen ? det_text(*chosen->record, "airDate", "AirDate") : "", a);
  if (!poster.empty()) {
    // A JSON object can hold a name twice, so the erasing repeats until none is left. The new
    // poster then stands last; a season without a poster leaves the title's own in place.
    while (json::erase(root, "poster")) {
    }
    json::add(root, "poster", poster, a);
  }
  // `info` is looked up only after the last add to `root`, because adding a member can move the
  // others in memory and leave an earlier pointer dangling.
  json::Value* info = json::get(root, "info");
  if (fields.start_year >= 1 && info && info->IsArray()) info_row(doc, *info, "Years", years);
  return doc;
}

}  // namespace quor::api
