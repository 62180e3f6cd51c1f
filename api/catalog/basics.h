// The basics fetch: upstream "basics" objects (one per title, looked up by IMDb title id)
// for many ids at once. The ids are cut into chunks that are fetched in parallel on 1-8
// worker threads, each chunk through its own cache file and with retries on 5xx replies.
// Card records (cards.h) and the home model are built from what it returns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace quor::api {

inline constexpr int BASICS_TTL_DEFAULT = 21600;
inline constexpr int BASICS_CHUNK_DEFAULT = 30;
inline constexpr int BASICS_CHUNK_MAX = 250;
inline constexpr int BASICS_RETRY_MAX = 3;
inline constexpr int BASICS_PARALLEL_DEFAULT = 4;
inline constexpr int BASICS_PARALLEL_MAX = 8;

inline constexpr std::string_view BASICS_MISSING = "some card details are missing";

// What a fetch gives back: `doc`, whose root is an array of the basics objects that came
// back (each with a string id), in the order of the ids text, and `message`, a warning
// when some chunks failed (their titles are simply absent).
struct CardsBasics {
  quor::json::Doc doc;
  std::string message;
};

// Fetches basics for a comma-separated ids text, `chunk_size` ids per request
// (0 or less: QUOR_BASICS_CHUNK).
CardsBasics cards_basics_n(std::string_view ids, int chunk_size);
// The same with the configured chunk size.
CardsBasics cards_basics(std::string_view ids);

// Watches the basics fetches made on this thread while it lives: `missing()` is the first
// warning of a fetch with missing cards, or "". An answer built under a watch that saw one
// is degraded (answer_cache.h). Watches nest; every live one of the thread is told.
class BasicsWatch {
 public:
  BasicsWatch();
  ~BasicsWatch();
  BasicsWatch(const BasicsWatch&) = delete;
  BasicsWatch& operator=(const BasicsWatch&) = delete;

  const std::string& missing() const { return missing_; }
  // Tells this thread's live watches of a warning.
  static void note(const std::string& message);

 private:
  BasicsWatch* outer_;
  std::string missing_;
};

// The id of a basics object: "imDbId", else (when missing or null) "IMDbId"; none unless
// it is a string.
std::optional<std::string_view> basics_id(const quor::json::Value& basics);

// One request unit of the fetch.
struct BasicsChunk {
  std::string ids;         // comma-joined ids, exactly as they name the cache file
  std::string cache_path;  // "<cache dir>/basics-<hash of ids>.json"
  int ttl = 0;             // chunk cache limit; 0 or less: no cache read or write
  int timeout = 0;         // upstream request limit
  int retries = 0;         // extra attempts after a 5xx reply
  int status = 0;          // last status seen; 0: none
  bool failed = false;     // every attempt failed
  bool from_cache = false;
  std::optional<quor::json::Doc> body;  // the parsed reply (an array) once the chunk succeeded
};

// The chunk size for a request: `requested` when positive, else QUOR_BASICS_CHUNK; anything
// outside 1-250 becomes 30.
int basics_chunk_size(int requested);
// Cuts an ids text at commas into chunks of up to `size` items; empty items are skipped
// (nothing is trimmed or checked). Order is kept.
std::vector<std::string> basics_split(std::string_view ids, int size);
// Worker threads for `chunks` chunks: QUOR_PARALLEL clamped to 1-8, at most `chunks`.
int basics_workers(int chunks);

// Looks a chunk up in its cache file; true when a fresh array was found there.
bool basics_chunk_cached(BasicsChunk& chunk);
// Requests a chunk from upstream, retrying at once while the reply is 5xx and attempts are
// left; a JSON array with status 200 is kept and written to the cache file.
void basics_chunk_fetch(BasicsChunk& chunk);

}  // namespace quor::api
