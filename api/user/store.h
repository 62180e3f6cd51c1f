// The catalogue service's key-value store, where progress and watchlists live: storing one
// value, listing the records under a key prefix, and removing exactly one key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/core/upstream.h"
#include "common/json.h"

namespace quor::api {

// POST /api/KeyValue/Set {"Key":key,"Value":value}; true when the store answered 200.
bool kv_set(std::string_view key, std::string_view value);

// GET /api/KeyValue/StartsWith?k=<prefix, percent-encoded>: the store's reply as it came.
QuorHttpReply kv_starts_with(std::string_view prefix);

// The records of a listing reply when it is a JSON array.
std::optional<quor::json::Doc> kv_records(const QuorHttpReply& reply);

// A record's value as text: a string as it is, a number as JSON writes it.
std::string kv_value_text(const quor::json::Value& record);

// DELETE /api/KeyValue/StartsWith?k=<prefix>: removes every record whose key begins with
// `prefix`. The store's status (404: nothing matched; 0: no reply).
int kv_delete_prefix(std::string_view prefix);

// Removes the record `key` and no other. The store only deletes by prefix, so records
// whose keys merely begin with `key` are listed first and put back after the deletion.
// The status of the deletion; 0 when the listing failed (then nothing is deleted) or the
// deletion got no reply.
int kv_remove(std::string_view key);

}  // namespace quor::api
