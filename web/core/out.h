// The web route's answer on standard output in the route server's format: an optional
// "Status:" line, header lines, an empty line, the body. Every writer except out_status
// and out_header ends the process with exit code 0 after writing. The *_text builders
// return the exact bytes the writers send, so the rules can be tested in-process.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quor::web {

// The head lines every JSON answer carries before its Content-Type.
inline constexpr std::string_view QUOR_JSON_HEADERS =
    "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: same-origin\r\n";

struct quor_http_resp;

// {"ok":false,"error":code,"message":text} and a line feed; code "error" when none.
std::string quor_json_err_body(std::optional<std::string_view> code, std::optional<std::string_view> text);
// {"ok":true,"<name>":<value>} and a line feed: what a form that made one choice tells
// the page script.
std::string quor_json_ok_body(std::string_view name, int value);
std::string quor_json_ok_body(std::string_view name, std::string_view value);
// "Status: %d\r\n", or "" for 200.
std::string out_status_text(int status);
// The redirect answer; `extra_headers` (whole lines with CR LF) go after the Location line.
std::string out_redirect_text(std::string_view location, std::string_view extra_headers = {});
// Status line (unless 200), the JSON content type, and the body.
std::string out_json_text(int status, std::string_view data);

void out_status(int status);
void out_header(std::string_view line);
[[noreturn]] void out_body(std::string_view type, std::string_view data);
[[noreturn]] void out_json_raw(int status, std::string_view data);
[[noreturn]] void out_json_err(int status, std::optional<std::string_view> code, std::optional<std::string_view> text);
// `location` must not hold CR or LF.
[[noreturn]] void out_redirect(std::string_view location, std::string_view extra_headers = {});
// Writes a whole answer (with the security headers for its type added when it has none)
// and ends the process.
[[noreturn]] void out_raw_and_exit(std::string_view answer);
// The API's own status and body, or 502 "upstream" when it did not answer.
std::string quor_json_passthrough_text(const quor_http_resp& resp);
[[noreturn]] void quor_out_json_passthrough(const quor_http_resp& resp);

}  // namespace quor::web
