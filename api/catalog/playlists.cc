/*
 * Builds the playlists model of a profile from its home page document and looks things up in it.
 * pl_model returns the stored model while it is fresh; otherwise it loads the page, has
 * pl_model_from_page group the playlists by kind, and stores the result. The groups follow the
 * order of PL_KIND, and totals are summed per group and then over all groups. The lookups return
 * pointers into the model, so they are valid only while it lives.
 */
#include "api/catalog/playlists.h"

#include <algorithm>
#include <cctype>

#include "api/catalog/home_rows.h"
#include "api/catalog/homepage.h"
#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/files.h"
#include "api/core/request.h"
#include "api/core/text.h"
#include "api/core/two_names.h"

namespace quor::api {

namespace json = quor::json;

namespace {

// Items of a playlist value: split at commas, nothing trimmed, only title ids kept.
std::pair<std::string, std::int64_t> filter_ids(std::string_view value) {
  std::string kept;
  std::int64_t count = 0;
  std::size_t pos = 0;
  // The bound is inclusive so that the item after the last comma is looked at, even when it is
  // empty. For "a,b" the items start at 0 and 2, then pos becomes 4 and the loop ends.
  while (pos <= value.size()) {
    // Without a further comma, find gives npos, which min turns into the end of the value.
    const std::size_t comma = std::min(value.find(',', pos), value.size());
    const std::string_view item = value.substr(pos, comma - pos);
    if (quor_is_imdb_id(item)) {
      if (!kept.empty()) kept += ',';
      kept += item;
      ++count;
    }
    pos = comma + 1;
  }
  return {kept, count};
}

// Used twice: once for a single group and once as the running sum over all groups.
struct GroupTotals {
  std::int64_t playlists = 0;
  std::int64_t titles = 0;
};

// Appends the playlists of one "ExtentList" value (JSON text of {"Key","Value"} objects).
void add_playlists(std::string_view value, json::Value& list, GroupTotals& totals, json::Doc& doc) {
  const auto parsed = json::Doc::parse(value);
  // A value that does not parse to an array adds nothing and leaves the other entries unaffected.
  if (!parsed || !parsed->root().IsArray()) return;
  for (const json::Value& p : parsed->root().GetArray()) {
    const auto name = two_names_text(p, "Key", "key");
    const auto ids = two_names_text(p, "Value", "value");
    if (!name || !ids) continue;
    auto [kept, count] = filter_ids(*ids);
    // A playlist left without valid title ids is dropped, so it is neither listed nor counted.
    if (count == 0) continue;
    json::Value entry(rapidjson::kObjectType);
    json::add(entry, "name", *name, doc.alloc());
    entry.AddMember("count", count, doc.alloc());
    json::add(entry, "ids", kept, doc.alloc());
    list.PushBack(entry, doc.alloc());
    ++totals.playlists;
    totals.titles += count;
  }
}

// One group: the movies and series groups read their own entry; the production group
// reads every other "CachePlaylist_" entry, the same ones the home index lists as
// productions, so every playlist the home page links to is found here.
json::Value build_group(const PlaylistKind& kind, const json::Value* extent, GroupTotals& all, json::Doc& doc) {
  // The group is produced even without an extent, with counts of 0 and an empty list, so each kind
  // appears in the model.
  json::Value group(rapidjson::kObjectType);
  json::add(group, "kind", kind.kind, doc.alloc());
  json::add(group, "title", kind.title, doc.alloc());
  json::Value list(rapidjson::kArrayType);
  GroupTotals totals;
  if (extent) {
    for (const json::Value& entry : extent->GetArray()) {
      const auto id = entry_id(entry);
      const auto value = entry_value(entry);
      if (!id || !value || home_playlist_kind(*id) != kind.kind) continue;
      add_playlists(*value, list, totals, doc);
      // Stops after the first matching entry even when it yielded no playlists; the production
      // group goes on to collect from the remaining ones.
      if (kind.kind != "production") break;  // the first entry of the kind
    }
  }
  group.AddMember("count", totals.playlists, doc.alloc());
  group.AddMember("titles", totals.titles, doc.alloc());
  group.AddMember("playlists", list, doc.alloc());
  // Added to the caller's sum here, so the overall totals are complete once the last group is
  // built.
  all.playlists += totals.playlists;
  all.titles += totals.titles;
  return group;
}

// Cuts before lowering, so a search in the result sees at most the first `max` bytes.
std::string lower_prefix(std::string_view text, std::size_t max) {
  std::string out(text.substr(0, max));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view name_of(const json::Value& playlist) { return json::get_str(playlist, "name").value_or(""); }

}  // namespace

// The profile number is part of the file name, so one profile's playlists are not served to
// another.
std::string pl_model_path(int profile) {
  return quor_cache_dir().substr(0, 4000) + "/playlists-v1-" + std::to_string(profile) + ".json";
}

json::Doc pl_model_from_page(const json::Value& page, int profile) {
  json::Doc doc;
  json::Value& root = doc.set_object();
  root.AddMember("ok", true, doc.alloc());
  json::add(root, "generated", quor_iso_now(), doc.alloc());
  root.AddMember("profile", profile, doc.alloc());
  const json::Value* extent = page_array(page, "ExtentList");
  json::Value kinds(rapidjson::kArrayType);
  GroupTotals all;
  // build_group also fills `all`, so the stats below must be written after this loop.
  for (const PlaylistKind& kind : PL_KIND) kinds.PushBack(build_group(kind, extent, all, doc), doc.alloc());
  root.AddMember("kinds", kinds, doc.alloc());
  json::Value stats(rapidjson::kObjectType);
  stats.AddMember("kinds", static_cast<int>(PL_KIND.size()), doc.alloc());
  stats.AddMember("playlists", all.playlists, doc.alloc());
  stats.AddMember("titles", all.titles, doc.alloc());
  root.AddMember("stats", stats, doc.alloc());
  return doc;
}

PlaylistsModel pl_model() {
  PlaylistsModel out;
  const int profile = quor_request_profile();
  const std::string path = pl_model_path(profile);
  int ttl = quor_config_int("QUOR_BROWSE_TTL", BROWSE_TTL_DEFAULT);
  // Zero or a negative setting means the default lifetime, not a disabled cache.
  if (ttl < 1) ttl = BROWSE_TTL_DEFAULT;
  if (const auto stored = quor_cache_read(path, ttl)) {
    // A stored text that is not a JSON object falls through to a rebuild, which then replaces the
    // file.
    if (auto doc = json::Doc::parse(*stored); doc && doc->root().IsObject()) {
      out.doc = std::move(doc);
      out.cached = true;
      return out;
    }
  }
  const auto page = homepage_doc(profile, out.message);
  // Returned without a document; homepage_doc was handed out.message for its explanation.
  if (!page) return out;
  json::Doc built = pl_model_from_page(page->root(), profile);
  // Serialised before `built` is moved into the result. A failure here returns a message instead
  // of a model that could not be written later.
  const auto text = json::write(built.root());
  if (!text) {
    out.message = "could not serialise the catalogue";
    return out;
  }
  // A failed write does not affect the answer; the model is then rebuilt on the next call.
  if (!text->empty()) quor_write_file_atomic(path, *text);
  out.doc = std::move(built);
  return out;
}

namespace {

// The first element of the array `member` of `holder` whose string `key` is `value`; null
// when there is none (or no holder, or no such array).
const json::Value* element_where(const json::Value* holder, std::string_view member, std::string_view key,
                                 std::string_view value) {
  // A null holder is accepted, so the result of pl_group can go straight into pl_find without a
  // test in between.
  const json::Value* list = holder ? json::get(*holder, member) : nullptr;
  if (!list || !list->IsArray()) return nullptr;
  for (const json::Value& e : list->GetArray())
    if (json::get_str(e, key) == value) return &e;
  return nullptr;
}

}  // namespace

const json::Value* pl_group(const json::Value& model, std::string_view kind) {
  return element_where(&model, "kinds", "kind", kind);
}

const json::Value* pl_find(const json::Value* group, std::string_view name) {
  return element_where(group, "playlists", "name", name);
}

// Chooses the playlist to open when none is named. The result is null just when the group is
// missing or has no playlists.
const json::Value* pl_default(const json::Value* group, std::string_view kind) {
  const json::Value* list = group ? json::get(*group, "playlists") : nullptr;
  if (!list || !list->IsArray() || list->Empty()) return nullptr;
  const auto all = list->GetArray();
  if (kind == "production") {
    // A production whose name contains "disney" in any letter case comes first, whatever its size.
    for (const json::Value& p : all)
      if (lower_prefix(name_of(p), 255).find("disney") != std::string::npos) return &p;
    const json::Value* best = &all[0];
    // The strict comparison keeps the earliest of equally long playlists: counts 5, 9, 9 select
    // the second.
    for (const json::Value& p : all)
      if (pl_count(&p) > pl_count(best)) best = &p;
    return best;
  }
  // A separate first pass, so an exact "Featured" wins even when a name merely ending in it stands
  // earlier in the list.
  for (const json::Value& p : all)
    if (name_of(p) == "Featured") return &p;
  for (const json::Value& p : all) {
    const std::string_view name = name_of(p);
    if (name.size() > 7 && name.ends_with("Featured")) return &p;
  }
  // The list was found non-empty above, so a first element exists.
  return &all[0];
}

// A missing playlist, a missing count or one beyond the 32-bit range reads as 0.
int pl_count(const json::Value* playlist) {
  const json::Value* count = playlist ? json::get(*playlist, "count") : nullptr;
  return count && count->IsInt() ? count->GetInt() : 0;
}

bool pl_kind_ok(std::string_view kind) {
  return std::any_of(PL_KIND.begin(), PL_KIND.end(), [&](const PlaylistKind& k) { return k.kind == kind; });
}

// An unknown kind is returned as its own title. That view points at the caller's text, which must
// outlive its use.
std::string_view pl_kind_title(std::string_view kind) {
  for (const PlaylistKind& k : PL_KIND)
    if (k.kind == kind) return k.title;
  return kind;
}

}  // namespace quor::api
