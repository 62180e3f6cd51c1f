// JSON responses of an API route. Each writer sends the whole answer on standard output
// and ends the process with exit code 0; the HTTP status carries the outcome.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace quor::api {

// Sent whenever a document is missing or cannot be serialised.
inline constexpr std::string_view QUOR_SERIALISE_FAILED =
    "{\"ok\":false,\"error\":\"internal\",\"message\":\"serialise failed\"}";

// Whether a JSON answer body is the error envelope ({"ok":false,...}).
bool quor_reports_failure(std::string_view body);
// The status to send with `body`: a success status never goes out with the error
// envelope (500 instead), so no answer reports a failure as success.
int quor_answer_status(int status, std::string_view body);

// The response head: "Status:" (left out for 0 and 200), content type, no-store.
std::string out_begin(int status);
// Head and body for a JSON value, as the writers send them; a missing value or one that
// cannot be written gives 500 with the fallback text, as does the error envelope sent
// as 200.
std::string quor_json_response(int status, const quor::json::Value* value);
// The error envelope {"ok":false,"error":code,"message":message} as a full response.
std::string quor_json_err_response(int status, std::optional<std::string_view> code,
                                   std::optional<std::string_view> message);

[[noreturn]] void quor_out_json(int status, const quor::json::Doc* doc);
[[noreturn]] void quor_out_json_val(int status, const quor::json::Value* value);
[[noreturn]] void quor_json_ok(const quor::json::Doc& doc);
// Answers `doc` with a strong ETag ("<tag_prefix><hash of the body>") and
// "Cache-Control: private, max-age=<max_age>" for a caller that keeps its copy that long;
// a request whose If-None-Match names the tag gets 304 without the body.
[[noreturn]] void quor_json_ok_validated(const quor::json::Doc& doc, std::string_view tag_prefix, long long max_age);
// The same for an answer already written as JSON text (an error envelope goes out as 500).
[[noreturn]] void quor_json_text_validated(std::string_view body, std::string_view tag_prefix, long long max_age);
// The same with a tag that covers `tagged` instead of the body: for an answer with a member
// that changes on every request (a time taken) and says nothing about the state it shows.
[[noreturn]] void quor_json_text_validated(std::string_view body, std::string_view tag_prefix, long long max_age,
                                           std::string_view tagged);
[[noreturn]] void quor_json_err(int status, std::optional<std::string_view> code,
                                std::optional<std::string_view> message = std::nullopt);

// Writes a complete response and exits with code 0.
[[noreturn]] void quor_send_and_exit(std::string_view response);

}  // namespace quor::api
