// The home model: the JSON document the web front draws as its home page (heroes,
// shelves, featured titles, genre and playlist indexes, build statistics). It is built from
// the upstream home page and the basics of its titles, stored per profile as
// "home-v1-<profile>.json" ("home-v1-<profile>-cap<N>.json" for a shelf cap) in the cache directory and served from
// there while it is in date (QUOR_HOME_TTL). Up to twice that age it is still served, marked stale so that the caller
// can refresh it with home_rebuild; older, it is rebuilt before answering, one build per model at a time
// (HomeBuildLock). Requests that find the build taken answer with the old model (stale) or wait for the build. When no
// new model can be built, an old one is still answered, stale. A degraded model is kept for QUOR_HOME_DEGRADED_TTL
// seconds only; a model larger than QUOR_MODEL_MAX_BYTES is not kept at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/catalog/mapped_file.h"
#include "common/json.h"

namespace quor::api {

inline constexpr int HOME_TTL_DEFAULT = 600;
inline constexpr int HOME_DEGRADED_TTL_DEFAULT = 30;
inline constexpr long long HOME_MODEL_MAX_BYTES_DEFAULT = 64LL << 20;

inline constexpr std::string_view HOME_SERIALISE_FAILED = "could not serialise the model";
inline constexpr std::string_view HOME_WRITE_FAILED = "could not write the model file";
inline constexpr std::string_view HOME_BUILD_BUSY = "the home model is still being built; try again shortly";

// The largest model kept or answered: QUOR_MODEL_MAX_BYTES, else 64 MiB.
long long home_model_max_bytes();

struct HomeStatus {
  bool found = false;       // a readable, parseable model file existed (even if then rebuilt)
  bool stale = false;       // the model served is older than QUOR_HOME_TTL, or no newer one could be had
  long long age = -1;       // age of the file in seconds; -1 without one
  long long fresh_for = 0;  // seconds the model served stays in date; 0 when stale
};

// The model as compact JSON text: the file's text while it may be served, else the text of
// a newly built (and stored) model. Neither on failure; `message` says why.
struct HomeModelText {
  HomeStatus status;
  std::string message;
  std::optional<MappedFile> stored;  // the model file, as it is served
  std::optional<std::string> built;  // the text of a new model

  bool ok() const { return stored || built; }
  std::string_view text() const { return stored ? stored->view() : built ? std::string_view(*built) : ""; }
};
HomeModelText home_model_text(int profile, int cap);

// The same as a parsed document.
struct HomeModel {
  std::optional<quor::json::Doc> doc;
  HomeStatus status;
  std::string message;
};
HomeModel home_model(int profile, int cap);

// Builds and stores a new model; `message` says why when it returns false.
struct HomeRebuild {
  bool ok = false;
  std::string message;
};
HomeRebuild home_rebuild(int profile, int cap);

// "<cache dir>/home-v1-<profile>.json", or "<cache dir>/home-v1-<profile>-cap<cap>.json" for a
// cap of 1 or more: a model built for one cap is never served for another.
std::string home_model_path(int profile, int cap = 0);

}  // namespace quor::api
