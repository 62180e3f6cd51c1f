#include "api/catalog/home.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "api/catalog/home_build.h"
#include "api/catalog/home_lock.h"
#include "api/catalog/homepage.h"
#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/files.h"
#include "api/core/upstream.h"

namespace quor::api {

namespace json = quor::json;

namespace {

// Reads a model's outermost members as they stream past: it must be an object with
// "ok": true and the "heroes" and "shelves" lists the pages read.
struct ModelShape : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ModelShape> {
  int depth = 0;
  std::string key;  // the reader's text lives only for the call
  bool object = false, ok = false, heroes = false, shelves = false;

  bool Default() { return true; }
  bool Bool(bool b) {
    if (depth == 1 && key == "ok") ok = b;
    return true;
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    if (depth == 1) key.assign(s, n);
    return true;
  }
  bool StartObject() {
    if (depth++ == 0) object = true;
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return --depth, true; }
  bool StartArray() {
    if (depth == 1 && key == "heroes") heroes = true;
    if (depth == 1 && key == "shelves") shelves = true;
    ++depth;
    return true;
  }
  bool EndArray(rapidjson::SizeType) { return --depth, true; }
};

// Whether `text` is one whole home model, checked without building a document. Serving a
// stored model only needs to know that the file is whole and of the model's shape: model
// files come from our own writer, which never writes invalid UTF-8, so the encoding is
// not checked again here (that check would double the cost of serving a large model).
bool is_home_model(std::string_view text) {
  rapidjson::Reader reader;
  ModelShape shape;
  rapidjson::MemoryStream ms(text.data(), text.size());
  rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(ms);
  if (reader.Parse<rapidjson::kParseIterativeFlag>(in, shape).IsError()) return false;
  return shape.object && shape.ok && shape.heroes && shape.shelves;
}

int setting_or(std::string_view name, int fallback) {
  const int v = quor_config_int(name, fallback);
  return v <= 0 ? fallback : v;
}

int home_ttl() { return setting_or("QUOR_HOME_TTL", HOME_TTL_DEFAULT); }

// The model file when it verifies and is a model, with what is known of it in `status`.
std::optional<MappedFile> read_stored(const std::string& path, HomeStatus& status) {
  const auto age = quor_file_age(path);
  if (!age) return std::nullopt;
  status.age = *age;
  auto file = MappedFile::open_sealed(path);
  if (!file || !is_home_model(file->view())) return std::nullopt;
  status.found = true;
  return file;
}

// Back-dates the model file so that it is served for `seconds` more and then rebuilt.
void shorten_life(const std::string& path, int ttl, int seconds) {
  const timespec now{std::time(nullptr), 0};
  const long long back = 2LL * ttl - std::min(seconds, 2 * ttl);
  const timespec stamp{now.tv_sec - static_cast<std::time_t>(back), 0};
  const timespec times[2] = {stamp, stamp};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

struct StoredModel {
  std::optional<std::string> text;  // the new model; none on failure
  bool stored = false;
  std::string message;
};

// Builds a model and stores it: a degraded one with a short life, one larger than the
// model cap not at all. Either way the home page it came from is dropped, so that the next
// build asks upstream again rather than rebuilding the same model from it.
StoredModel build_and_store(int profile, int cap, int ttl) {
  StoredModel out;
  HomeBuild built = home_build(profile, cap);
  if (!built.doc) {
    out.message = std::move(built.message);
    return out;
  }
  out.text = json::write(built.doc->root());
  if (!out.text) {
    out.message = std::string(HOME_SERIALISE_FAILED);
    return out;
  }
  const long long max = home_model_max_bytes();
  if (static_cast<long long>(out.text->size()) > max) {
    ::unlink(home_raw_path(profile).c_str());
    out.text.reset();
    out.message = "home model larger than " + std::to_string(max) + " bytes";
    return out;
  }
  const std::string path = home_model_path(profile, cap);
  if (out.text->empty() || quor_cache_write(path, *out.text) != 0) return out;
  out.stored = true;
  if (built.degraded) {
    shorten_life(path, ttl, setting_or("QUOR_HOME_DEGRADED_TTL", HOME_DEGRADED_TTL_DEFAULT));
    ::unlink(home_raw_path(profile).c_str());  // the next build asks for the page again
  }
  return out;
}

}  // namespace

long long home_model_max_bytes() { return quor_config_positive("QUOR_MODEL_MAX_BYTES", HOME_MODEL_MAX_BYTES_DEFAULT); }

std::string home_model_path(int profile, int cap) {
  const std::string capped = cap >= 1 ? "-cap" + std::to_string(cap) : "";
  return quor_cache_dir() + "/home-v1-" + std::to_string(profile) + capped + ".json";
}

HomeModelText home_model_text(int profile, int cap) {
  HomeModelText out;
  const std::string path = home_model_path(profile, cap);
  const int ttl = home_ttl();
  // A whole model file too old to be served as it is: still the answer when no new model
  // can be had, marked stale.
  std::optional<MappedFile> kept = read_stored(path, out.status);
  const auto serve = [&](bool stale) {
    out.status.stale = stale;
    out.status.fresh_for = stale ? 0 : std::max<long long>(0, ttl - out.status.age);
    out.stored = std::move(kept);
    return std::move(out);
  };
  if (kept && out.status.age <= 2LL * ttl) return serve(out.status.age > ttl);

  // One build per model at a time. Without the lock: the old model when there is one,
  // else the wait for the build that holds it, after which its model is served.
  auto lock = HomeBuildLock::try_take(home_lock_path(profile));
  if (!lock) {
    if (kept) return serve(true);
    lock = HomeBuildLock::take_within(home_lock_path(profile), std::chrono::seconds(quor_route_budget()));
    if (!lock) {
      out.message = std::string(HOME_BUILD_BUSY);
      return out;
    }
    kept = read_stored(path, out.status);
    if (kept && out.status.age <= 2LL * ttl) return serve(out.status.age > ttl);
  }

  StoredModel built = build_and_store(profile, cap, ttl);
  if (!built.text) {
    if (kept) return serve(true);
    out.message = std::move(built.message);
    return out;
  }
  out.status.fresh_for = built.stored ? ttl : 0;
  out.built = std::move(built.text);
  return out;
}

HomeModel home_model(int profile, int cap) {
  HomeModelText served = home_model_text(profile, cap);
  HomeModel out{std::nullopt, served.status, std::move(served.message)};
  if (served.ok()) out.doc = json::Doc::parse(served.text());
  return out;
}

HomeRebuild home_rebuild(int profile, int cap) {
  HomeRebuild out;
  StoredModel built = build_and_store(profile, cap, home_ttl());
  out.ok = built.text && built.stored;
  if (!out.ok) out.message = built.text ? std::string(HOME_WRITE_FAILED) : std::move(built.message);
  return out;
}

}  // namespace quor::api
