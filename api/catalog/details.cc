/*
 * Fetches title records through the file cache, picks the one to use and turns it into the title
 * model. The cache is given det_reply_whole as its test of a reply, so the ids asked go into both
 * the path and that test. The readers after the fetch work on an already parsed reply and hand
 * back pointers into it or fresh text, while det_model leaves the members themselves to
 * base_build.
 */
#include "api/catalog/details.h"

#include <algorithm>
#include <vector>

#include "api/catalog/details_build.h"
#include "api/core/text.h"
#include "api/core/two_names.h"
#include "common/text_codec.h"

namespace quor::api {

bool det_reply_whole(const json::Value& root, std::string_view ids) {
  std::vector<std::string_view> asked;
  // With "tt1,tt2" the ends found are 3 and 7 (the size), so pos runs 0, 4, 8 and the loop stops;
  // an empty piece, as in "tt1,,tt2", is not pushed.
  for (std::size_t pos = 0; pos <= ids.size();) {
    const std::size_t comma = std::min(ids.find(',', pos), ids.size());
    if (comma > pos) asked.push_back(ids.substr(pos, comma - pos));
    pos = comma + 1;
  }
  const auto title_record = [&](const json::Value& record) {
    if (!record.IsObject()) return false;
    const std::string_view own = det_text(record, "imDbId", "IMDbId");
    // A record's own id decides alone: one with another title's id is refused even when it has a
    // title.
    if (!own.empty()) return std::find(asked.begin(), asked.end(), own) != asked.end();
    return !det_text(record, "title", "Title").empty();
  };
  if (root.IsObject()) return title_record(root);
  return root.IsArray() && std::any_of(root.Begin(), root.End(), title_record);
}

QuorCacheReply det_fetch_details(std::string_view ids) {
  const std::string path = "/api/AAA/GetMovieDetails?ids=" + percent_encode(ids, ",");
  // The test captures its own copy, so it does not depend on the lifetime of the caller's text.
  const std::string asked(ids);
  return quor_cache_fetch(
      QuorCacheFetch{.path = path,
                     .limit_setting = "QUOR_TITLE_TTL",
                     .limit_default = DET_TITLE_TTL_DEFAULT,
                     .prefix = "detail",
                     .shape = QuorShape::objects,
                     .whole = [asked](const json::Value& root) { return det_reply_whole(root, asked); }});
}

// The result points into the document of `root` and is valid only as long as that document.
const json::Value* det_pick(const json::Value* root, std::optional<std::string_view> id) {
  if (!root) return nullptr;
  if (root->IsObject()) return root;
  if (!root->IsArray()) return nullptr;
  const json::Value* first = nullptr;
  for (const json::Value& e : root->GetArray()) {
    if (!e.IsObject()) continue;
    if (!first) first = &e;
    const std::string_view own = det_text(e, "imDbId", "IMDbId");
    if (id && !own.empty() && own == *id) return &e;
  }
  return first;
}

bool det_is_tv(const json::Value* record) {
  if (!record) return false;
  const json::Value* flag = two_names(*record, "isTVShow", "IsTVShow");
  if (flag && flag->IsBool() && flag->GetBool()) return true;
  // The comparison is case-sensitive: "tvMiniSeries" matches, "TV" does not.
  return det_text(*record, "titleType", "TitleType").starts_with("tv");
}

std::string det_card_ids(const json::Value* record) {
  std::string out;
  if (!record || !record->IsObject()) return out;
  auto walk = [&](const json::Value* ids) {
    if (!ids || !ids->IsArray()) return;
    for (const json::Value& v : ids->GetArray()) {
      if (!v.IsString() || !quor_is_imdb_id(json::as_view(v))) continue;
      if (!out.empty()) out += ',';
      out += json::as_view(v);
    }
  };
  walk(two_names(*record, "relatedIMDbIds", "RelatedIMDbIds"));
  const json::Value* collection = two_names(*record, "collection", "Collection");
  if (collection && collection->IsObject()) walk(two_names(*collection, "imDbs", "ImDbs"));
  return out;
}

json::Doc det_model(const json::Value* record, const json::Value* basics, std::optional<std::string_view> country,
                    const avail_sets* sets) {
  json::Doc doc;
  json::Value& root = doc.set_object();
  if (!record || !record->IsObject()) return doc;
  // The fields are views into `record`, which must stay unchanged until base_build returns.
  const TitleFields fields(*record);
  base_build(fields, basics, *record, doc, root, country, sets);
  return doc;
}

}  // namespace quor::api
