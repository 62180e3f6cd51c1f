#include "api/catalog/basics.h"

#include <algorithm>
#include <unordered_map>

#include "api/catalog/work_queue.h"
#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/curl_loader.h"
#include "api/core/files.h"
#include "api/core/two_names.h"
#include "api/core/upstream.h"
#include "common/sealed_file.h"
#include "common/text_codec.h"

namespace quor::api {

namespace json = quor::json;

namespace {

// The innermost live watch of this thread.
thread_local BasicsWatch* t_watch = nullptr;

// A whole basics reply: an array holding at least one record, an object with a title id.
// Anything else ([], [1], [{"x":1}], an object, a cut-off text) is neither kept nor read,
// and the chunk counts as failed, so its page says that cards are missing. Items that are
// not records are skipped when the cards are made, as before.
std::optional<json::Doc> parse_array(std::string_view text) {
  auto doc = json::Doc::parse(text);
  if (!doc || !doc->root().IsArray()) return std::nullopt;
  for (const json::Value& item : doc->root().GetArray())
    if (const auto id = item.IsObject() ? basics_id(item) : std::nullopt; id && !id->empty()) return doc;
  return std::nullopt;
}

// Title ids and commas go out as they are; any other byte is percent-encoded, so an odd
// item in a caller's list cannot add parameters to the request or break its URL.
std::string query_text(std::string_view ids) { return percent_encode(ids, ","); }

std::string upstream_path(std::string_view ids) {
  return "/api/AAA/GetMovieBasics?ids=" + query_text(ids) + "&read=true&getKeys=false&ignoreNew=false&update=false";
}

// Chunks that carry the same ids text share one cache file; each distinct text is fetched
// once and its result stands for every chunk that repeats it, which is what fetching them
// one after the other would give.
struct ChunkPlan {
  std::vector<BasicsChunk> unique;
  std::vector<std::size_t> order;  // chunk number -> index into `unique`
};

ChunkPlan plan_chunks(std::vector<std::string> texts) {
  const int ttl = quor_config_int("QUOR_BASICS_TTL", BASICS_TTL_DEFAULT);
  int timeout = quor_config_int("QUOR_TIMEOUT", QUOR_TIMEOUT_DEFAULT);
  if (timeout <= 0) timeout = QUOR_TIMEOUT_DEFAULT;
  const int retries = std::clamp(quor_config_int("QUOR_BASICS_RETRY", 1), 0, BASICS_RETRY_MAX);

  ChunkPlan plan;
  std::unordered_map<std::string, std::size_t> seen;
  plan.order.reserve(texts.size());
  for (std::string& text : texts) {
    auto [it, fresh] = seen.try_emplace(text, plan.unique.size());
    if (fresh) {
      BasicsChunk chunk;
      chunk.cache_path = quor_cache_path("basics", text);
      chunk.ids = std::move(text);
      chunk.ttl = ttl;
      chunk.timeout = timeout;
      chunk.retries = retries;
      plan.unique.push_back(std::move(chunk));
    }
    plan.order.push_back(it->second);
  }
  return plan;
}

void fetch_all(std::vector<BasicsChunk>& chunks) {
  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < chunks.size(); ++i)
    if (!basics_chunk_cached(chunks[i])) pending.push_back(i);
  if (pending.empty()) return;

  const int workers = basics_workers(static_cast<int>(pending.size()));
  // libcurl's global set-up must not race with other threads: load it here, first.
  if (workers > 1) quor_curl();
  work_queue_run(pending.size(), workers, [&](std::size_t i) { basics_chunk_fetch(chunks[pending[i]]); });
  for (std::size_t i : pending)
    if (!chunks[i].body && !chunks[i].failed) basics_chunk_fetch(chunks[i]);
}

}  // namespace

BasicsWatch::BasicsWatch() : outer_(t_watch) { t_watch = this; }

BasicsWatch::~BasicsWatch() { t_watch = outer_; }

void BasicsWatch::note(const std::string& message) {
  for (BasicsWatch* w = t_watch; w; w = w->outer_)
    if (w->missing_.empty()) w->missing_ = message;
}

std::optional<std::string_view> basics_id(const json::Value& basics) {
  return two_names_text(basics, "imDbId", "IMDbId");
}

int basics_chunk_size(int requested) {
  const int size = requested > 0 ? requested : quor_config_int("QUOR_BASICS_CHUNK", BASICS_CHUNK_DEFAULT);
  return size >= 1 && size <= BASICS_CHUNK_MAX ? size : BASICS_CHUNK_DEFAULT;
}

std::vector<std::string> basics_split(std::string_view ids, int size) {
  std::vector<std::string> chunks;
  std::string current;
  int in_current = 0;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t comma = ids.find(',', pos);
    const std::string_view item =
        ids.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
    if (!item.empty()) {
      if (in_current > 0) current += ',';
      current += item;
      if (++in_current == size) {
        chunks.push_back(std::move(current));
        current.clear();
        in_current = 0;
      }
    }
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  if (in_current > 0) chunks.push_back(std::move(current));
  return chunks;
}

int basics_workers(int chunks) {
  const int parallel = std::clamp(quor_config_int("QUOR_PARALLEL", BASICS_PARALLEL_DEFAULT), 1, BASICS_PARALLEL_MAX);
  return std::max(1, std::min(parallel, chunks));
}

bool basics_chunk_cached(BasicsChunk& chunk) {
  if (chunk.ttl <= 0) return false;
  auto text = quor_cache_read(chunk.cache_path, chunk.ttl);
  if (!text) return false;
  chunk.body = parse_array(*text);
  if (!chunk.body) return false;
  chunk.status = 200;
  chunk.from_cache = true;
  return true;
}

void basics_chunk_fetch(BasicsChunk& chunk) {
  const std::string path = upstream_path(chunk.ids);
  for (int attempt = 1;; ++attempt) {
    QuorHttpReply reply = quor_http_get_once(path, chunk.timeout);  // the attempts are counted here
    chunk.status = reply.status;
    if (reply.status == 200 && reply.body) {
      if ((chunk.body = parse_array(*reply.body))) {
        if (chunk.ttl >= 1) quor_cache_store_reply(chunk.cache_path, reply);
        return;
      }
    }
    if (reply.status < 500 || attempt >= 1 + chunk.retries) break;
  }
  // Stale if error: a kept reply past its freshness stands in while the service fails.
  if (chunk.ttl > 0 && (chunk.status == 0 || chunk.status >= 500)) {
    if (auto kept = quor_read_sealed(chunk.cache_path); kept && (chunk.body = parse_array(*kept))) {
      chunk.status = 200;
      chunk.from_cache = true;
      return;
    }
  }
  chunk.failed = true;
}

CardsBasics cards_basics_n(std::string_view ids, int chunk_size) {
  CardsBasics result;
  json::Value& out = result.doc.set_array();
  if (ids.empty()) return result;

  std::vector<std::string> texts = basics_split(ids, basics_chunk_size(chunk_size));
  if (texts.empty()) return result;
  ChunkPlan plan = plan_chunks(std::move(texts));
  fetch_all(plan.unique);

  bool missing = false;
  int failed_status = 0;
  json::Allocator& a = result.doc.alloc();
  for (std::size_t u : plan.order) {
    const BasicsChunk& chunk = plan.unique[u];
    if (!chunk.body) {
      missing = true;
      if (chunk.status != 0) failed_status = chunk.status;
      continue;
    }
    for (const json::Value& basics : chunk.body->root().GetArray())
      if (basics.IsObject() && basics_id(basics)) out.PushBack(json::Value(basics, a), a);
  }
  if (missing) {
    result.message = std::string(BASICS_MISSING);
    if (failed_status != 0) result.message += " (dpimdb http " + std::to_string(failed_status) + ")";
    BasicsWatch::note(result.message);  // on the calling thread, after the workers are joined
  }
  return result;
}

CardsBasics cards_basics(std::string_view ids) { return cards_basics_n(ids, 0); }

}  // namespace quor::api
