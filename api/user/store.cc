/*
 * Wraps the key-value store's HTTP interface: set one value, list by prefix, delete by prefix.
 * Removing a single key is built from all three, because deletion works on prefixes.
 */
#include "api/user/store.h"

#include <utility>
#include <vector>

#include "api/user/util.h"
#include "common/sbuf.h"
#include "common/text_codec.h"

namespace quor::api {

namespace {

std::string starts_with_path(std::string_view prefix) { return "/api/KeyValue/StartsWith?k=" + percent_encode(prefix); }

}  // namespace

bool kv_set(std::string_view key, std::string_view value) {
  sbuf body;
  sb_puts(body, "{\"Key\":\"");
  sb_json(body, key);
  sb_puts(body, "\",\"Value\":\"");
  sb_json(body, value);
  sb_puts(body, "\"}");
  return quor_http_post("/api/KeyValue/Set", body.view(), "application/json", 0).status == 200;
}

QuorHttpReply kv_starts_with(std::string_view prefix) { return quor_http_get(starts_with_path(prefix), 0); }

std::optional<quor::json::Doc> kv_records(const QuorHttpReply& reply) {
  if (!reply.ok()) return std::nullopt;
  auto doc = quor::json::Doc::parse(*reply.body);
  if (!doc || !doc->root().IsArray()) return std::nullopt;
  return doc;
}

// The lower-case name is tried first. A value that is neither string nor number gives empty text,
// the same as a missing one.
std::string kv_value_text(const quor::json::Value& record) {
  const quor::json::Value* v = quor::json::get_present(record, "value");
  if (!v) v = quor::json::get_present(record, "Value");
  if (!v) return {};
  if (v->IsString()) return std::string(quor::json::as_view(*v));
  if (v->IsNumber()) return quor::json::write(*v).value_or("");
  return {};
}

// Every key begins with the empty prefix, so that case returns 0 before any request is sent.
int kv_delete_prefix(std::string_view prefix) {
  if (prefix.empty()) return 0;
  const std::string url = join_url(quor_dpimdb_base(), starts_with_path(prefix));
  return quor_http_request("DELETE", url, std::nullopt, "", 0).status;
}

// Removing "p_1" while "p_12" exists deletes both, then writes "p_12" back. The values must be
// read before the deletion, as they are gone afterwards.
int kv_remove(std::string_view key) {
  const QuorHttpReply listing = kv_starts_with(key);
  std::vector<std::pair<std::string, std::string>> others;
  // A 404 listing counts as no other records, not as a failure, and the deletion still goes ahead.
  if (listing.status != 404) {
    const auto records = kv_records(listing);
    if (!records) return 0;
    for (const auto& record : records->root().GetArray()) {
      // Only strictly longer keys are kept, so `key` itself is not written back.
      const std::string_view other = u_jstr(&record, "key", "Key");
      if (other.size() > key.size() && other.starts_with(key)) others.emplace_back(other, kv_value_text(record));
    }
  }
  const int status = kv_delete_prefix(key);
  for (const auto& [other, value] : others) kv_set(other, value);
  return status;
}

}  // namespace quor::api
