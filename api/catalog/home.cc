#include "api/catalog/home.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "api/catalog/home_build.h"
#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/files.h"

namespace quor::api {

namespace json = quor::json;

namespace {

int home_ttl() {
  const int ttl = quor_config_int("QUOR_HOME_TTL", HOME_TTL_DEFAULT);
  return ttl <= 0 ? HOME_TTL_DEFAULT : ttl;
}

// Whether `text` is one whole JSON text, checked without building a document. Serving a
// stored model only needs to know that the file is whole: model files come from our own
// writer, which never writes invalid UTF-8, so the encoding is not checked again here
// (that check would double the cost of serving a large model).
bool is_json(std::string_view text) {
  rapidjson::Reader reader;
  rapidjson::BaseReaderHandler<> ignore;
  rapidjson::MemoryStream ms(text.data(), text.size());
  rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(ms);
  return !reader.Parse<rapidjson::kParseIterativeFlag>(in, ignore).IsError();
}

}  // namespace

std::string home_model_path(int profile, int cap) {
  const std::string capped = cap >= 1 ? "-cap" + std::to_string(cap) : "";
  return quor_cache_dir() + "/home-v1-" + std::to_string(profile) + capped + ".json";
}

HomeModelText home_model_text(int profile, int cap) {
  HomeModelText out;
  const std::string path = home_model_path(profile, cap);
  const int ttl = home_ttl();
  if (const auto age = quor_file_age(path)) {
    out.status.age = *age;
    if (auto file = MappedFile::open(path); file && is_json(file->view())) {
      out.status.found = true;
      if (*age <= 2LL * ttl) {
        out.status.stale = *age > ttl;
        out.status.fresh_for = out.status.stale ? 0 : ttl - *age;
        out.stored = std::move(file);
        return out;
      }
    }
  }
  HomeBuild built = home_build(profile, cap);
  if (!built.doc) {
    out.message = std::move(built.message);
    return out;
  }
  auto text = json::write(built.doc->root());
  if (!text) {
    out.message = std::string(HOME_SERIALISE_FAILED);
    return out;
  }
  if (!text->empty()) quor_write_file_atomic(path, *text);  // the new model is answered either way
  out.status.fresh_for = ttl;
  out.built = std::move(text);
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
  HomeBuild built = home_build(profile, cap);
  if (!built.doc) {
    out.message = std::move(built.message);
    return out;
  }
  const auto text = json::write(built.doc->root());
  if (!text) {
    out.message = std::string(HOME_SERIALISE_FAILED);
    return out;
  }
  if (quor_write_file_atomic(home_model_path(profile, cap), *text) != 0) {
    out.message = std::string(HOME_WRITE_FAILED);
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace quor::api
