#include "api/catalog/playlists_sort.h"

#include <unordered_set>

#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/upstream.h"

namespace quor::api {

namespace json = quor::json;

namespace {

std::vector<std::string> split_ids(std::string_view text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t comma = std::min(text.find(',', pos), text.size());
    if (comma > pos) out.emplace_back(text.substr(pos, comma - pos));
    pos = comma + 1;
  }
  return out;
}

std::string json_array_text(const std::vector<std::string>& ids) {
  std::string out = "[";
  for (const std::string& id : ids) {
    if (out.size() > 1) out += ',';
    out += '"';
    out += id;  // title ids need no escaping
    out += '"';
  }
  return out + "]";
}

int setting(std::string_view name, int fallback, bool keep_non_positive) {
  const int v = quor_config_int(name, fallback);
  return v <= 0 && !keep_non_positive ? fallback : v;
}

// The merged order of a reply text, or empty when it is not a usable array.
std::vector<std::string> order_of(std::string_view text, const std::vector<std::string>& stored) {
  const auto parsed = json::Doc::parse(text);
  if (!parsed || !parsed->root().IsArray()) return {};
  return pl_merge_order(parsed->root(), stored);
}

}  // namespace

std::vector<std::string> pl_merge_order(const json::Value& reply, const std::vector<std::string>& stored) {
  if (!reply.IsArray()) return {};
  const std::unordered_set<std::string_view> known(stored.begin(), stored.end());
  std::unordered_set<std::string_view> placed;
  std::vector<std::string> out;
  out.reserve(stored.size());
  for (const json::Value& v : reply.GetArray()) {
    if (!v.IsString()) continue;
    const std::string_view id = json::as_view(v);
    const auto it = known.find(id);
    if (it != known.end() && placed.insert(*it).second) out.emplace_back(id);
  }
  if (out.empty()) return out;
  for (const std::string& id : stored)
    if (!placed.count(id)) out.push_back(id);
  return out;
}

SortedIds pl_sorted(const json::Value* playlist, std::string_view variant) {
  SortedIds out;
  const std::string_view ids = playlist ? json::get_str(*playlist, "ids").value_or("") : "";
  if (ids.empty()) return out;
  const std::vector<std::string> stored = split_ids(ids);

  std::string key = std::string(variant) + "|" + std::string(ids);
  if (key.size() > SORT_KEY_MAX) key.resize(SORT_KEY_MAX);
  const std::string path = quor_cache_path("sorted", key);
  const int ttl = setting("QUOR_SORT_TTL", SORT_TTL_DEFAULT, true);
  const int timeout = setting("QUOR_SORT_TIMEOUT", SORT_TIMEOUT_DEFAULT, false);
  const int limit = setting("QUOR_SORT_CSV_LIMIT", SORT_CSV_LIMIT_DEFAULT, false);

  if (ttl > 0) {
    if (const auto cached = quor_cache_read(path, ttl)) {
      out.ids = order_of(*cached, stored);
      if (!out.ids.empty()) return out;
    }
  }

  // A slow sort service falls back to the stored order: the cards of the page, fetched
  // after it, keep their share of the route's time.
  const QuorBudgetReserve cards(quor_fallback_reserve_ms());
  // The ids ride in the address only while the whole address fits: a longer one would be
  // cut by the client and lose its last ids.
  const std::string get_path = "/api/Sort/ByIMDb?ids=" + std::string(ids);
  const bool post = ids.size() > static_cast<std::size_t>(limit) ||
                    quor_dpimdb_base().size() + get_path.size() + 1 >= QUOR_URL_MAX;  // join_url cuts
  const QuorHttpReply reply =
      post ? quor_http_post("/api/Sort/ByIMDb", json_array_text(stored), "application/json", timeout)
           : quor_http_get(get_path, timeout);
  // A failing service may still answer an array (often "[]"): only a 200 counts.
  if (reply.ok()) out.ids = order_of(*reply.body, stored);
  if (!out.ids.empty()) {
    if (ttl > 0) quor_write_file_atomic(path, json_array_text(out.ids));
    return out;
  }
  out.message = "sort unavailable (http " + std::to_string(reply.status) + "), showing server order";
  out.ids = stored;
  return out;
}

std::string_view pl_at(const SortedIds& sorted, std::size_t index) {
  return index < sorted.ids.size() ? std::string_view(sorted.ids[index]) : std::string_view();
}

}  // namespace quor::api
