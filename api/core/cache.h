// The file cache. Route processes live for one request, so what is worth keeping between
// requests (upstream replies, built models, small indexes) lives as files in the cache
// directory. Files are written atomically (a temporary file renamed over the old one), so
// route processes running side by side read either the old or the new contents, never a
// mixture; reads go through a freshness limit in whole seconds. Every file is sealed
// (common/sealed_file.h): one cut short, grown or damaged on disk is removed when read and
// counts as missing, so it is fetched or built again and never served.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "api/core/upstream.h"
#include "common/json.h"

namespace quor::api {

// Paths of cache files (temporary names included) stay below this many bytes.
inline constexpr std::size_t QUOR_CACHE_PATH_MAX = 260;
// The cache directory's files stay within QUOR_CACHE_MAX_BYTES, else this many bytes.
inline constexpr long long QUOR_CACHE_MAX_BYTES_DEFAULT = 512LL << 20;
// The size of the cache directory is looked at no more often than this (seconds).
inline constexpr int QUOR_CACHE_TRIM_EVERY = 10;

// Writes `data` sealed to `path` through "<path>.tmp<pid>" (owner-only) and a rename, by
// the one file replacer (common/atomic_file.h; a cache file is remade, so not synced); 0 on
// success, -1 on failure, with the temporary file removed on every failure path.
// Threads of one process writing the same path take turns.
int quor_write_file_atomic(const std::string& path, std::string_view data);
// The same for a file of the cache directory, which is then held to its size cap
// (quor_cache_trim_now). Writers of files that pile up (replies, models) use this one.
int quor_cache_write(const std::string& path, std::string_view data);

// Seconds since the last modification (negative for a file stamped in the future), or
// none when the file cannot be examined.
std::optional<long long> quor_file_age(const std::string& path);

// Fresh for a limit of `limit` seconds: limit > 0 and 0 <= age <= limit.
bool quor_cache_fresh(std::optional<long long> age, int limit);

// The outermost shape a reader needs of a JSON reply before it may be kept.
// `objects`: one object, or an array whose items are all objects (a record or records).
enum class QuorShape { any, object, array, objects };

// Whether `body` is one whole JSON text of that shape.
bool quor_shape_ok(std::string_view body, QuorShape shape);
// Whether a parsed root has that shape.
bool quor_root_shape_ok(const quor::json::Value& root, QuorShape shape);

// A reader's own test of a whole, valid reply beyond its shape (for example: it holds the
// record that was asked for); given the parsed root.
using QuorWhole = std::function<bool(const quor::json::Value& root)>;

// Stores an upstream reply in the cache file `path` only when it is a 200 whose body is
// one whole JSON text of the shape its reader needs: an error page, a cut-off, garbled
// or misshapen reply is never kept, so the next request asks upstream again. True when
// the file was written.
bool quor_cache_store_reply(const std::string& path, const QuorHttpReply& reply, QuorShape shape = QuorShape::any);

// The file's contents (without the seal) while it is fresh for `limit`, otherwise none. A
// file that does not verify is removed.
std::optional<std::string> quor_cache_read(const std::string& path, int limit);

// "<cache dir>/<prefix>-<16 hex digits of the key's hash>.json".
std::string quor_cache_path(std::string_view prefix, std::string_view key);

// What quor_cache_fetch reads and fetches. Empty texts take the defaults.
struct QuorCacheFetch {
  std::string_view path{};                            // upstream path, joined to the base
  std::string_view key{};                             // hashed for the file name; default: path
  std::string_view limit_setting = "QUOR_CACHE_TTL";  // integer setting with the limit
  int limit_default = 0;                              // used when that setting is absent
  std::string_view prefix = "c";                      // file name prefix
  // Whether a 200 reply with a body is written back. Callers that only want the reply
  // once (and never the cached copy) say false.
  bool store = true;
  // The shape the reader needs: a reply of another shape is neither kept nor taken from
  // the cache, and a fresh one comes back as status 502.
  QuorShape shape = QuorShape::any;
  // The reader's own test of a whole reply (none: the shape alone): a reply that fails it
  // is treated as one of the wrong shape.
  QuorWhole whole{};
};

struct QuorCacheReply : QuorHttpReply {
  bool from_cache = false;
  bool stale = false;  // the service failed; this is the kept reply past its freshness
};

// The cached reply while fresh (status 200, from_cache set); otherwise the upstream reply
// of quor_http_get, whatever its status. A 200 with a non-empty body refreshes the file,
// also when the limit is 0 or less and the file is never read. When the service fails
// (no reply, a 5xx, or a reply the reader cannot use) and a kept reply the reader can use
// exists past its freshness, that one is answered instead (status 200, from_cache and
// stale set: stale if error); a 4xx is answered as it is.
QuorCacheReply quor_cache_fetch(const QuorCacheFetch& fetch);

// Keeps the `keep` newest regular files of `dir` whose names start with `prefix` (every
// name when empty) and not with "."; older ones are deleted. Files stamped in the future
// are left alone. Nothing happens for keep <= 0.
void quor_cache_prune(const std::string& dir, std::string_view prefix, int keep);

// Holds the cache directory to QUOR_CACHE_MAX_BYTES: when its regular files, those of its
// subdirectories included (the web front's web-models/; names starting with "." and
// temporary files aside) add up to more, the oldest are deleted
// until they fill three quarters of it, leaving room for the writes that follow. Runs at most once every
// QUOR_CACHE_TRIM_EVERY seconds (a stamp file,
// ".trimmed", says when it last ran). Returns the number of files deleted.
int quor_cache_trim_now();
// The same for any directory tree and limit, every time it is called (common/cache_trim.h).
int quor_cache_trim(const std::string& dir, long long max_bytes);

// Total size and number of the regular files under `dir` (names starting with "." and
// their subtrees are skipped; symbolic links are not followed). Both totals stop at the
// largest 32-bit value.
struct QuorCacheSize {
  std::int32_t bytes = 0;
  std::int32_t files = 0;
};
QuorCacheSize quor_cache_bytes(const std::string& dir);

}  // namespace quor::api
