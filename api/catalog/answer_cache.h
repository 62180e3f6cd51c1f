// Finished answers of the catalogue routes kept as files ("<prefix>-<hash of the request
// key>.json", QUOR_ANSWER_TTL seconds, default 120; 0 or less: none), so a repeated page
// costs one file read instead of reading and joining the model, sort order, basics and
// availability files again. Only answers with status 200 that the caller calls final are
// kept (not one showing a warning that the next request may clear); at most 500 files per
// prefix stay. An answer built while some cards could not be fetched (a BasicsWatch saw a
// warning, basics.h) is degraded: it says so ("degraded": true, "degradedReason") and is kept apart
// ("<prefix>-d-<hash>.json") for QUOR_DEGRADED_TTL seconds only (default 5), so a burst of
// visits costs one build while the next visit after it asks again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/catalog/model_answer.h"

namespace quor::api {

inline constexpr int ANSWER_TTL_DEFAULT = 120;
inline constexpr int ANSWER_FILES_MAX = 500;
inline constexpr int ANSWER_DEGRADED_TTL_DEFAULT = 5;

// Marks a 200 answer built while cards were missing (`missing` is the basics warning, ""
// when none were): "degraded": true and "degradedReason". True when it is marked (also
// when it was already).
bool answer_mark_degraded(ModelAnswer& answer, std::string_view missing);
// Whether an answer is degraded (its root holds "degraded": true).
bool answer_degraded(const ModelAnswer& answer);

// The stored answer text for `key` while it is fresh; a degraded one only for its few
// seconds.
// `degraded`, when given, says whether it is a degraded one.
std::optional<std::string> answer_cached(std::string_view prefix, std::string_view key, bool* degraded = nullptr);

// The answer as JSON text (QUOR_SERIALISE_FAILED when it cannot be written); stored under
// `key` when its status is 200 and `final` is set (a degraded answer apart, for its short
// life).
std::string answer_store(std::string_view prefix, std::string_view key, const ModelAnswer& answer, bool final);

// Sends a JSON answer text with its status (500 for an error envelope sent as success)
// and ends the process.
[[noreturn]] void answer_send(int status, std::string_view text);
// answer_send, except that a 200 answer carries an ETag ("<tag_prefix><hash of the text>")
// and "Cache-Control: private, max-age=<max_age>", and If-None-Match with that tag gets 304.
[[noreturn]] void answer_send_validated(int status, std::string_view text, std::string_view tag_prefix,
                                        long long max_age);

}  // namespace quor::api
