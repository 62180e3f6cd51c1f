#include "api/catalog/answer_cache.h"

#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/files.h"
#include "api/core/response.h"

namespace quor::api {

namespace {

int answer_ttl() { return quor_config_int("QUOR_ANSWER_TTL", ANSWER_TTL_DEFAULT); }

}  // namespace

std::optional<std::string> answer_cached(std::string_view prefix, std::string_view key) {
  const int ttl = answer_ttl();
  if (ttl <= 0) return std::nullopt;
  return quor_cache_read(quor_cache_path(prefix, key), ttl);
}

std::string answer_store(std::string_view prefix, std::string_view key, const ModelAnswer& answer, bool final) {
  const auto text = quor::json::write(answer.doc.root());
  if (!text) return std::string(QUOR_SERIALISE_FAILED);
  if (answer.status == 200 && final && answer_ttl() > 0) {
    quor_write_file_atomic(quor_cache_path(prefix, key), *text);
    quor_cache_prune(quor_cache_dir(), std::string(prefix) + "-", ANSWER_FILES_MAX);
  }
  return *text;
}

void answer_send(int status, std::string_view text) {
  // An answer that could not be written is this route's failure, never a success.
  quor_send_and_exit(out_begin(quor_answer_status(status, text)) + std::string(text));
}

void answer_send_validated(int status, std::string_view text, std::string_view tag_prefix, long long max_age) {
  if (status != 200) answer_send(status, text);
  quor_json_text_validated(text, tag_prefix, max_age);
}

}  // namespace quor::api
