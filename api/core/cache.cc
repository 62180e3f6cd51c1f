/*
 * Keeps upstream replies and other data that can be made again as sealed files, and answers from
 * them while they are fresh. quor_cache_fetch is the main path: it names the file from the prefix
 * and the key's hash, tries a fresh copy, asks upstream, stores the answer and, when the service
 * fails, returns to the kept copy past its limit. A kept copy is tested again on each read, since
 * the present reader may need another shape than the one that stored it. Nothing is held in memory
 * between calls: the files and their modification times are the whole state.
 */
#include "api/core/cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <memory>
#include <vector>

#include "api/core/config.h"
#include "api/core/files.h"
#include "api/core/text.h"
#include "common/atomic_file.h"
#include "common/cache_trim.h"
#include "common/json.h"
#include "common/sealed_file.h"

namespace quor::api {

namespace {

// Seconds of the precise wall clock. File time stamps may be finer than, and ahead of, the
// coarse clock behind time(): against that one a file just written looks written in the
// future.
long long wall_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

// unique_ptr skips its deleter for a null pointer, so a failed opendir needs no special care.
struct DirClose {
  void operator()(DIR* d) const { ::closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirClose>;

// This also covers "." and "..", without which add_tree would descend into the same directory
// again and climb into its parent.
bool hidden(const char* name) { return name[0] == '.'; }

}  // namespace

int quor_write_file_atomic(const std::string& path, std::string_view data) {
  // The temporary name is the longer of the two, so testing it covers both. With a five-digit
  // process id, a path of 250 bytes gives 250 + 4 + 5 = 259 and passes; one of 251 gives 260 and
  // is refused.
  if (quor_replace_temp_path(path).size() >= QUOR_CACHE_PATH_MAX) return -1;
  // The seal line and the contents go out one after the other: a model is not copied.
  return quor_replace_file(path, {quor_seal_line(data), data}, FileDurability::remade) ? 0 : -1;
}

int quor_cache_write(const std::string& path, std::string_view data) {
  if (quor_write_file_atomic(path, data) != 0) return -1;
  // The count of deleted files is dropped: the write has succeeded whatever the trim does.
  quor_cache_trim_now();
  return 0;
}

bool quor_root_shape_ok(const quor::json::Value& root, QuorShape shape) {
  switch (shape) {
    case QuorShape::object: return root.IsObject();
    case QuorShape::array: return root.IsArray();
    case QuorShape::objects:
      // An empty array passes as `objects`, because all_of holds for no items.
      return root.IsObject() ||
             (root.IsArray() && std::all_of(root.Begin(), root.End(), [](const auto& v) { return v.IsObject(); }));
    case QuorShape::any: break;
  }
  return true;
}

bool quor_shape_ok(std::string_view body, QuorShape shape) {
  // Without a shape to look at, validity is enough and no document is built.
  if (shape == QuorShape::any) return quor::json::valid(body);
  const auto doc = quor::json::Doc::parse(body);
  return doc && quor_root_shape_ok(doc->root(), shape);
}

namespace {

// Whether a reply body is one the reader of `fetch` can use: its shape and its own test.
bool usable(std::string_view body, const QuorCacheFetch& fetch) {
  // With neither a shape nor a test of its own, the reader takes any text, JSON or not;
  // quor_cache_store_reply is where replies are held to valid JSON.
  if (!fetch.whole) return fetch.shape == QuorShape::any || quor_shape_ok(body, fetch.shape);
  const auto doc = quor::json::Doc::parse(body);
  // The shape is tested first, so `whole` may rely on it when it looks into the root. One parse
  // serves both.
  return doc && quor_root_shape_ok(doc->root(), fetch.shape) && fetch.whole(doc->root());
}

}  // namespace

bool quor_cache_store_reply(const std::string& path, const QuorHttpReply& reply, QuorShape shape) {
  // ok() has to come first, as the body is dereferenced right after it.
  if (!reply.ok() || reply.body->empty() || !quor_shape_ok(*reply.body, shape)) return false;
  return quor_cache_write(path, *reply.body) == 0;
}

std::optional<long long> quor_file_age(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Both sides are whole seconds, so the age counts turns of the second: a file written at 10.9
  // and read at 11.1 is 1 second old.
  return wall_seconds() - static_cast<long long>(st.st_mtim.tv_sec);
}

bool quor_cache_fresh(std::optional<long long> age, int limit) {
  // A file stamped in the future is not fresh; otherwise, after the clock is set back, it would be
  // served until the clock caught up and the limit ran out.
  return limit > 0 && age && *age >= 0 && *age <= limit;
}

std::optional<std::string> quor_cache_read(const std::string& path, int limit) {
  if (limit <= 0 || path.empty()) return std::nullopt;
  // The age is tested before the file is opened, so a file past its limit stays in place for
  // quor_cache_fetch to fall back on.
  if (!quor_cache_fresh(quor_file_age(path), limit)) return std::nullopt;
  return quor_read_sealed(path);
}

std::string quor_cache_path(std::string_view prefix, std::string_view key) {
  // Hashing gives a name of fixed length without slashes, whatever the key contains.
  return quor_cache_dir() + "/" + std::string(prefix) + "-" + quor_hash_hex(key) + ".json";
}

QuorCacheReply quor_cache_fetch(const QuorCacheFetch& fetch) {
  const std::string_view key = fetch.key.empty() ? fetch.path : fetch.key;
  const std::string file = quor_cache_path(fetch.prefix.empty() ? "c" : fetch.prefix, key);
  const int limit =
      quor_config_int(fetch.limit_setting.empty() ? "QUOR_CACHE_TTL" : fetch.limit_setting, fetch.limit_default);

  QuorCacheReply reply;
  // A fresh copy this reader cannot use counts as a miss and leads to the upstream request below.
  if (auto cached = quor_cache_read(file, limit); cached && usable(*cached, fetch)) {
    reply.status = 200;
    reply.body = std::move(cached);
    reply.from_cache = true;
    return reply;
  }
  // Only the base part is assigned; from_cache and stale keep their false.
  static_cast<QuorHttpReply&>(reply) = quor_http_get(fetch.path, 0);
  // Setting 502 makes ok() false, so the reply skips the store and reaches the fallback. A reader
  // without shape or test gets a 200 that isn't JSON as it came.
  if (reply.ok() && (fetch.shape != QuorShape::any || fetch.whole) && !usable(*reply.body, fetch))
    reply.status = 502;  // a reply the reader cannot use is the service's failure
  if (reply.ok()) {
    // The shape need not be passed on, as it was tested above; the store still refuses a body that
    // is not valid JSON.
    if (fetch.store) quor_cache_store_reply(file, reply);  // a failed write only costs a later refetch
    return reply;
  }
  // Stale if error: while the service fails (not when it says the thing is not there), the
  // kept reply past its freshness stands in; the next request asks the service again.
  if (fetch.store && limit > 0 && (reply.status == 0 || reply.status >= 500)) {
    // Reads past the age test but not past the seal: a damaged file yields nothing here either.
    if (auto kept = quor_read_sealed(file); kept && usable(*kept, fetch)) {
      QuorCacheReply stale;
      stale.status = 200;
      stale.body = std::move(kept);
      stale.from_cache = true;
      stale.stale = true;
      return stale;
    }
  }
  // Also reached when no kept copy can stand in; a reply turned into a 502 still carries its body.
  return reply;
}

void quor_cache_prune(const std::string& dir, std::string_view prefix, int keep) {
  if (keep <= 0) return;
  Dir d(::opendir(dir.c_str()));
  if (!d) return;
  struct Entry {
    std::string name;
    timespec mtime;
  };
  std::vector<Entry> entries;
  // Taken once, before the scan, so a file another process writes in a later second counts as
  // future and is left alone.
  const long long now = wall_seconds();
  while (const dirent* e = ::readdir(d.get())) {
    const std::string_view name = e->d_name;
    if (hidden(e->d_name) || !name.starts_with(prefix)) continue;
    struct stat st {};
    // Fails when another process deletes the file after readdir named it. Links are examined
    // themselves, not their targets, and then dropped as not regular.
    if (::fstatat(::dirfd(d.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_mtim.tv_sec > now) continue;
    // The name is copied because the next readdir may overwrite the entry.
    entries.push_back({std::string(name), st.st_mtim});
  }
  if (entries.size() <= static_cast<std::size_t>(keep)) return;
  // Newest first; nanoseconds decide between files of the same second.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.mtime.tv_sec != b.mtime.tv_sec) return a.mtime.tv_sec > b.mtime.tv_sec;
    return a.mtime.tv_nsec > b.mtime.tv_nsec;
  });
  // With keep 5 and 7 entries, indexes 5 and 6 go. A failed unlink is passed over, as the file may
  // already be gone.
  for (std::size_t i = static_cast<std::size_t>(keep); i < entries.size(); ++i)
    ::unlinkat(::dirfd(d.get()), entries[i].name.c_str(), 0);
}

int quor_cache_trim(const std::string& dir, long long max_bytes) { return cache_trim_tree(dir, max_bytes); }

int quor_cache_trim_now() {
  return cache_trim_tree_every(quor_cache_dir(),
                               quor_config_positive("QUOR_CACHE_MAX_BYTES", QUOR_CACHE_MAX_BYTES_DEFAULT),
                               QUOR_CACHE_TRIM_EVERY);
}

namespace {

// Adds to the caller's totals through the references, so the recursion needs no merging. A
// directory that cannot be opened adds nothing.
void add_tree(const std::string& dir, long long& bytes, long long& files) {
  Dir d(::opendir(dir.c_str()));
  if (!d) return;
  while (const dirent* e = ::readdir(d.get())) {
    if (hidden(e->d_name)) continue;
    struct stat st {};
    // A link to a directory is not seen as a directory, so a link pointing back up the tree cannot
    // cause endless recursion.
    if (::fstatat(::dirfd(d.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      add_tree(dir + "/" + e->d_name, bytes, files);
    } else if (S_ISREG(st.st_mode)) {
      bytes += st.st_size;
      ++files;
    }
  }
}

}  // namespace

QuorCacheSize quor_cache_bytes(const std::string& dir) {
  long long bytes = 0, files = 0;
  add_tree(dir, bytes, files);
  // The sums are made in 64 bits and cut only here: 3 GiB is reported as 2147483647 instead of
  // wrapping to a negative number.
  return {static_cast<std::int32_t>(std::min<long long>(bytes, INT32_MAX)),
          static_cast<std::int32_t>(std::min<long long>(files, INT32_MAX))};
}

}  // namespace quor::api
