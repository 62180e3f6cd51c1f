/*
 * Keeps finished answers as JSON text in the file cache and sends them. A text found by
 * answer_cached can go out as it is; otherwise the built answer passes through
 * answer_mark_degraded, then answer_store, whose returned text is sent. The flag in the document's
 * root decides which file prefix a text is stored under, so marking has to come before storing.
 */
#include "api/catalog/answer_cache.h"

#include <algorithm>

#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/files.h"
#include "api/core/response.h"

namespace quor::api {

namespace json = quor::json;

namespace {

int answer_ttl() { return quor_config_int("QUOR_ANSWER_TTL", ANSWER_TTL_DEFAULT); }

int degraded_ttl() { return quor_config_int("QUOR_DEGRADED_TTL", ANSWER_DEGRADED_TTL_DEFAULT); }

std::string degraded_prefix(std::string_view prefix) { return std::string(prefix) + "-d"; }

}  // namespace

bool answer_mark_degraded(ModelAnswer& answer, std::string_view missing) {
  json::Value& root = answer.doc.root();
  if (answer.status != 200 || !root.IsObject()) return false;
  // An answer already marked keeps its first reason; a later warning is not added.
  if (answer_degraded(answer)) return true;
  if (missing.empty()) return false;
  json::Allocator& a = answer.doc.alloc();
  // AddMember does not look for an existing name, so a `degraded` member that is not true is taken
  // out first; otherwise the root would hold the name twice.
  json::erase(root, "degraded");
  root.AddMember("degraded", true, a);
  json::add(root, "degradedReason", missing, a);
  return true;
}

bool answer_degraded(const ModelAnswer& answer) {
  const json::Value* d = json::get(answer.doc.root(), "degraded");
  return d && d->IsBool() && d->GetBool();
}

std::optional<std::string> answer_cached(std::string_view prefix, std::string_view key, bool* degraded) {
  if (degraded) *degraded = false;
  const int ttl = answer_ttl();
  if (ttl <= 0) return std::nullopt;
  if (auto text = quor_cache_read(quor_cache_path(prefix, key), ttl)) return text;
  // Reached when no complete text was found, so a complete one wins while both exist. The smaller
  // TTL counts: with 3 and 5 a degraded text gets 3.
  auto text = quor_cache_read(quor_cache_path(degraded_prefix(prefix), key), std::min(ttl, degraded_ttl()));
  if (text && degraded) *degraded = true;
  return text;
}

std::string answer_store(std::string_view prefix, std::string_view key, const ModelAnswer& answer, bool final) {
  const bool degraded = answer_degraded(answer);
  const auto text = json::write(answer.doc.root());
  if (!text) return std::string(QUOR_SERIALISE_FAILED);
  if (answer.status == 200 && final && answer_ttl() > 0) {
    if (degraded) {
      if (degraded_ttl() > 0) quor_cache_write(quor_cache_path(degraded_prefix(prefix), key), *text);
    } else {
      quor_cache_write(quor_cache_path(prefix, key), *text);
      quor_cache_prune(quor_cache_dir(), std::string(prefix) + "-", ANSWER_FILES_MAX);
    }
  }
  return *text;
}

void answer_send(int status, std::string_view text) {
  // An answer that could not be written is this route's failure, never a success.
  quor_send_and_exit(out_begin(quor_answer_status(status, text)) + std::string(text));
}

void answer_send_validated(int status, std::string_view text, std::string_view tag_prefix, long long max_age) {
  // answer_send does not return, so only status 200 reaches the call below.
  if (status != 200) answer_send(status, text);
  quor_json_text_validated(text, tag_prefix, max_age);
}

}  // namespace quor::api
