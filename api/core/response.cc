/*
 * Builds JSON answers as one string, head and body together, and sends them. The functions that
 * return a string have no side effects and can be tested directly; the writers pass that string to
 * quor_send_and_exit, which ends the process, so nothing after a writer call runs. Plain answers
 * are marked no-store, while the validated ones carry an ETag and may be answered with 304.
 */
#include "api/core/response.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/etag.h"
#include "common/fd_io.h"

namespace quor::api {

namespace json = quor::json;

std::string out_begin(int status) {
  std::string head;
  if (status != 0 && status != 200) head += "Status: " + std::to_string(status) + "\r\n";
  head += "Content-Type: application/json; charset=utf-8\r\n";
  head += "Cache-Control: no-store\r\n\r\n";
  return head;
}

// Compares the exact first bytes, so it recognises an envelope only when "ok" is the first member
// and the text has no spaces before or inside that prefix.
bool quor_reports_failure(std::string_view body) { return body.starts_with(R"({"ok":false)"); }

// Only 0 and 200 are replaced; an error status such as 404 is kept with the envelope.
int quor_answer_status(int status, std::string_view body) {
  if ((status == 0 || status == 200) && quor_reports_failure(body)) return 500;
  return status;
}

std::string quor_json_response(int status, const json::Value* value) {
  std::optional<std::string> body;
  if (value) body = json::write(*value);
  // A document that cannot be written is a failure of this route, whatever it meant to say.
  if (!body) return out_begin(500) + std::string(QUOR_SERIALISE_FAILED);
  return out_begin(quor_answer_status(status, *body)) + *body;
}

std::string quor_json_err_response(int status, std::optional<std::string_view> code,
                                   std::optional<std::string_view> message) {
  json::Doc doc;
  json::Value& root = doc.set_object();
  // "ok" has to be added first, since quor_reports_failure looks for it at the very start of the
  // body.
  root.AddMember("ok", false, doc.alloc());
  json::add(root, "error", code.value_or("error"), doc.alloc());
  json::add(root, "message", message.value_or(""), doc.alloc());
  return quor_json_response(status, &root);
}

void quor_send_and_exit(std::string_view response) {
  // The response bypasses stdio, so text still buffered there goes out first; otherwise exit would
  // flush it after the body.
  std::fflush(stdout);
  write_all(STDOUT_FILENO, response);
  std::exit(0);
}

void quor_out_json(int status, const json::Doc* doc) {
  quor_send_and_exit(quor_json_response(status, doc ? &doc->root() : nullptr));
}

void quor_out_json_val(int status, const json::Value* value) { quor_send_and_exit(quor_json_response(status, value)); }

void quor_json_ok(const json::Doc& doc) { quor_out_json(200, &doc); }

void quor_json_ok_validated(const json::Doc& doc, std::string_view tag_prefix, long long max_age) {
  const auto body = json::write(doc.root());
  // This call does not return, so the body is known to exist on the next line.
  if (!body) quor_out_json(500, nullptr);
  quor_json_text_validated(*body, tag_prefix, max_age);
}

void quor_json_text_validated(std::string_view body, std::string_view tag_prefix, long long max_age) {
  // Without a separate text to tag, the body itself is hashed.
  quor_json_text_validated(body, tag_prefix, max_age, body);
}

void quor_json_text_validated(std::string_view body, std::string_view tag_prefix, long long max_age,
                              std::string_view tagged) {
  // Checked before the tag is made, so a failure gets the no-store head and can never be answered
  // with 304.
  if (quor_reports_failure(body)) quor_send_and_exit(out_begin(500) + std::string(body));
  const std::string etag = quor_etag(tag_prefix, tagged);
  std::string head =
      "Content-Type: application/json; charset=utf-8\r\nCache-Control: private, max-age=" + std::to_string(max_age) +
      "\r\nETag: " + etag + "\r\n\r\n";
  // The 304 repeats the cache lines and the tag, and leaves out the body.
  if (quor_request_etag_matches(etag)) quor_send_and_exit("Status: 304\r\n" + head);
  quor_send_and_exit(head + std::string(body));
}

void quor_json_err(int status, std::optional<std::string_view> code, std::optional<std::string_view> message) {
  quor_send_and_exit(quor_json_err_response(status, code, message));
}

}  // namespace quor::api
