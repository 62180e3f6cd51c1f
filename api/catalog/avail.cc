/*
 * Loads, looks up and publishes the two sets of title ids found in the upstream home page.
 * avail_load tries the fresh cache file, then the upstream, then an expired file, and records the
 * outcome in the caller's avail_sets; its `loaded` flag turns later calls into plain answers. Ids
 * from a page are checked and put in order, while ids from a cache file are only sorted, and the
 * membership tests rely on that order. avail_from_homepage fills the same struct from a page the
 * caller already holds, without touching the cache.
 */
#include "api/catalog/avail.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>

#include "api/catalog/homepage.h"
#include "api/catalog/title_ids.h"
#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/files.h"
#include "api/core/request.h"
#include "api/core/upstream.h"
#include "common/sealed_file.h"
#include "common/utc_time.h"

namespace quor::api {

namespace json = quor::json;

namespace {

constexpr std::string_view QUOR_LIST = "NewToDRAVE";
constexpr std::string_view FAST_LIST = "HighSpeedServer";

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// A member under its first name, or, only where the object has no such member, its second.
const json::Value* entry_member(const json::Value& entry, std::string_view first, std::string_view second) {
  const json::Value* v = json::get(entry, first);
  return v ? v : json::get(entry, second);
}

// The ids of list `name`: the value of the first entry carrying that identifier, or
// nothing when that value is not a string.
std::vector<std::string> ids_of_list(const json::Value* list, std::string_view name) {
  std::vector<std::string> ids;
  if (!list || !list->IsArray()) return ids;
  for (const json::Value& entry : list->GetArray()) {
    if (!entry.IsObject()) continue;
    const json::Value* id = entry_member(entry, "Id", "id");
    // An entry without a string identifier is passed over, but the first one that matches ends the
    // search: a Value of 5 there gives no ids, even if a later entry of the same name holds "tt1".
    if (!id || !id->IsString() || json::as_view(*id) != name) continue;
    const json::Value* value = entry_member(entry, "Value", "value");
    if (!value || !value->IsString()) return ids;
    ids.reserve(256);
    title_ids_each(json::as_view(*value), [&](const std::string& item) {
      ids.push_back(item);
      return true;
    });
    // Sorts and removes repeats, which title_ids_has needs: "tt2,tt1,tt1" becomes tt1, tt2.
    title_ids_settle(ids);
    return ids;
  }
  return ids;
}

void fill_from_homepage(avail_sets& sets, const json::Value& root) {
  // A page that is not an object, or has no List, gives two empty sets and still counts as loaded.
  const json::Value* list = root.IsObject() ? json::get(root, "List") : nullptr;
  sets.quor_ids = ids_of_list(list, QUOR_LIST);
  sets.fast_ids = ids_of_list(list, FAST_LIST);
  sets.loaded = true;
}

// The string elements of a cached array, sorted; entries are taken as they stand.
std::vector<std::string> cached_set(const json::Value& root, std::string_view name) {
  std::vector<std::string> ids;
  const json::Value* arr = json::get(root, name);
  if (!arr || !arr->IsArray()) return ids;
  for (const json::Value& v : arr->GetArray())
    if (v.IsString()) ids.emplace_back(json::as_view(v));
  // The file's order is not relied on, since the lookups need sorted ids. Repeats stay in.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Turns a JSON number into whole seconds, dropping any fraction: 1.9e3 gives 1900. The value must
// be a number, which read_cached checks first.
std::int64_t whole_seconds(const json::Value& v) {
  if (v.IsInt64()) return v.GetInt64();
  // Not an int64 yet a uint64 means it is above the int64 maximum, so it is capped there.
  if (v.IsUint64()) return std::numeric_limits<std::int64_t>::max();
  const double d = v.GetDouble();
  // NaN would fail both comparisons below and reach the cast, which is undefined for it.
  if (std::isnan(d)) return 0;
  // Casting a double outside the int64 range is undefined. The bound lies a little below 2^63
  // (about 9.223e18), so whatever passes it fits.
  if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

// Fills what the file offers: a root that is not an object changes nothing, and without a numeric
// "generated" the earlier instant stays.
void read_cached(avail_sets& sets, const json::Value& root) {
  if (!root.IsObject()) return;
  if (const json::Value* g = json::get(root, "generated"); g && g->IsNumber()) sets.generated = whole_seconds(*g);
  sets.quor_ids = cached_set(root, "dravequor");
  sets.fast_ids = cached_set(root, "highspeed");
}

// Copies the ids into the document's allocator, so the JSON does not depend on the vector
// afterwards. Null gives an empty array, which keeps the member present in the output.
json::Value id_array(const std::vector<std::string>* ids, json::Allocator& a) {
  json::Value arr(rapidjson::kArrayType);
  if (!ids) return arr;
  arr.Reserve(static_cast<rapidjson::SizeType>(ids->size()), a);
  for (const std::string& id : *ids)
    arr.PushBack(json::Value(id.data(), static_cast<rapidjson::SizeType>(id.size()), a), a);
  return arr;
}

void write_cache(const avail_sets& sets, const std::string& path) {
  json::Doc doc;
  json::Value& root = doc.set_object();
  root.AddMember("generated", json::Value(static_cast<int64_t>(sets.generated)), doc.alloc());
  json::add(root, "dravequor", id_array(&sets.quor_ids, doc.alloc()), doc.alloc());
  json::add(root, "highspeed", id_array(&sets.fast_ids, doc.alloc()), doc.alloc());
  if (auto text = json::write(root)) quor_write_file_atomic(path, *text);  // failure: refetched later
}

bool any(const avail_sets& sets) { return !sets.quor_ids.empty() || !sets.fast_ids.empty(); }

}  // namespace

std::string avail_path(int profile) { return quor_cache_dir() + "/avail-v1-" + std::to_string(profile) + ".json"; }

std::string avail_path() { return avail_path(quor_request_profile()); }

bool avail_load(avail_sets* sets) {
  if (!sets) return false;
  // Also covers a load that failed: its sets are empty, so the answer is false again without
  // another request.
  if (sets->loaded) return any(*sets);

  const int profile = quor_request_profile();
  const std::string path = avail_path(profile);
  int ttl = quor_config_int("QUOR_AVAIL_TTL", AVAIL_TTL_DEFAULT);
  // Zero or less does not switch this cache off; it means the default of 300 seconds.
  if (ttl <= 0) ttl = AVAIL_TTL_DEFAULT;
  // Shared by the fresh and the expired read. Text that is absent or does not parse leaves the
  // sets untouched and returns false, so the caller goes on to its next source.
  const auto from_file = [sets](std::optional<std::string> text) {
    auto doc = text ? json::Doc::parse(*text) : std::nullopt;
    if (!doc) return false;
    sets->quor_ids.clear();
    sets->fast_ids.clear();
    read_cached(*sets, doc->root());
    sets->loaded = true;
    return true;
  };
  // A file that parses settles the matter even if both sets are empty: the result is false, but
  // the upstream is not asked.
  if (from_file(quor_cache_read(path, ttl))) return any(*sets);

  sets->quor_ids.clear();
  sets->fast_ids.clear();
  // Set before the request, so a failure below also counts as this process's one attempt.
  sets->loaded = true;
  const QuorHttpReply reply = quor_upstream(homepage_upstream_path(profile));
  auto page = reply.ok() ? json::Doc::parse(*reply.body) : std::nullopt;
  if (!page) {
    // Sets from an older fetch are better than none while the upstream is down.
    if (from_file(quor_read_sealed(path))) {
      // `generated` comes from the old file where it has one, so the published instant shows the
      // age of the sets and not the time of this failed try.
      sets->stale = true;
      return any(*sets);
    }
    sets->failure =
        "dpimdb GetHomePage failed (" + (reply.ok() ? std::string("not JSON") : quor_http_failure(reply)) + ")";
    return false;
  }
  fill_from_homepage(*sets, page->root());
  // Stamped before write_cache, which puts the instant into the file for later processes.
  sets->generated = now();
  write_cache(*sets, path);
  return any(*sets);
}

void avail_from_homepage(avail_sets* sets, const json::Value* root) {
  if (!sets || !root) return;
  fill_from_homepage(*sets, *root);
  sets->generated = now();
}

bool avail_has_quor(const avail_sets* sets, std::string_view id) { return sets && title_ids_has(sets->quor_ids, id); }

bool avail_has_fast(const avail_sets* sets, std::string_view id) { return sets && title_ids_has(sets->fast_ids, id); }

void avail_free(avail_sets* sets) {
  if (!sets) return;
  sets->quor_ids = {};
  sets->fast_ids = {};
  sets->loaded = false;
}

void avail_to_json(const avail_sets* sets, json::Doc& doc, json::Value& obj) {
  if (!obj.IsObject()) return;
  // 0 stands for unknown, so it is replaced by the current time. Both time members are made from
  // this one value and cannot disagree.
  const std::int64_t instant = sets && sets->generated != 0 ? sets->generated : now();
  json::add(obj, "generated", iso_utc(instant), doc.alloc());
  obj.AddMember("generatedEpoch", json::Value(static_cast<int64_t>(instant)), doc.alloc());
  json::add(obj, "dravequor", id_array(sets ? &sets->quor_ids : nullptr, doc.alloc()), doc.alloc());
  json::add(obj, "highspeed", id_array(sets ? &sets->fast_ids : nullptr, doc.alloc()), doc.alloc());
}

}  // namespace quor::api
