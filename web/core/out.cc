#include "web/core/out.h"

#include <cstdio>
#include <cstdlib>

#include "common/json.h"
#include "common/sbuf.h"
#include "web/core/http_client.h"
#include "web/core/security_headers.h"

namespace quor::web {

namespace {

void write_all(std::string_view bytes) {
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

std::string json_ok_body(std::string_view name, quor::json::Value&& value) {
  quor::json::Doc doc;
  auto& root = doc.set_object();
  quor::json::add(root, "ok", quor::json::Value(true), doc.alloc());
  quor::json::add(root, name, std::move(value), doc.alloc());
  return quor::json::write(root).value_or("") + "\n";
}

}  // namespace

std::string quor_json_ok_body(std::string_view name, int value) { return json_ok_body(name, quor::json::Value(value)); }

std::string quor_json_ok_body(std::string_view name, std::string_view value) {
  return json_ok_body(name, quor::json::Value(value.data(), static_cast<rapidjson::SizeType>(value.size())));
}

std::string quor_json_err_body(std::optional<std::string_view> code, std::optional<std::string_view> text) {
  sbuf sb;
  sb_puts(sb, "{\"ok\":false,\"error\":\"");
  sb_json(sb, code.value_or("error"));
  sb_puts(sb, "\",\"message\":\"");
  sb_json(sb, text.value_or(""));
  sb_puts(sb, "\"}\n");
  return sb.str();
}

std::string out_status_text(int status) {
  if (status == 200) return {};
  return "Status: " + std::to_string(status) + "\r\n";
}

std::string out_redirect_text(std::string_view location, std::string_view extra_headers) {
  sbuf sb;
  sb_puts(sb, "Status: 302\r\nLocation: ");
  sb_puts(sb, location);
  sb_puts(sb, "\r\n");
  sb_puts(sb, extra_headers);
  sb_puts(sb,
          "Content-Type: text/html; charset=utf-8\r\n\r\n"
          "<!DOCTYPE html><html><head><meta charset=utf-8><title>Redirect</title></head><body><a href=\"");
  sb_html(sb, location);
  sb_puts(sb, "\">Continue</a></body></html>");
  return sb.str();
}

std::string out_json_text(int status, std::string_view data) {
  std::string out = out_status_text(status);
  // JSON answers hold the visitor's own data (models with their profile and shelves).
  out += QUOR_JSON_HEADERS;
  out += "Content-Type: application/json; charset=utf-8\r\n\r\n";
  out += data;
  return out;
}

void out_status(int status) { write_all(out_status_text(status)); }

void out_header(std::string_view line) {
  if (line.empty()) return;
  write_all(line);
  write_all("\r\n");
}

[[noreturn]] static void write_and_exit(std::string_view bytes) {
  write_all(bytes);
  std::fflush(stdout);
  std::exit(0);
}

void out_raw_and_exit(std::string_view answer) { write_and_exit(quor_with_security_headers(answer)); }

void out_body(std::string_view type, std::string_view data) {
  write_all(quor_security_headers(type, data));
  write_all("Content-Type: ");
  write_all(type);
  write_all("\r\n\r\n");
  std::fflush(stdout);
  write_and_exit(data);
}

void out_json_raw(int status, std::string_view data) {
  out_status(status);
  out_header("Cache-Control: no-store");
  out_body("application/json; charset=utf-8", data);
}

void out_json_err(int status, std::optional<std::string_view> code, std::optional<std::string_view> text) {
  out_json_raw(status, quor_json_err_body(code, text));
}

void out_redirect(std::string_view location, std::string_view extra_headers) {
  out_raw_and_exit(out_redirect_text(location, extra_headers));
}

std::string quor_json_passthrough_text(const quor_http_resp& resp) {
  if (resp.status != 0) return out_json_text(resp.status, resp.body);
  return out_json_text(502, quor_json_err_body("upstream", "The DRAVE+ API did not answer."));
}

void quor_out_json_passthrough(const quor_http_resp& resp) { out_raw_and_exit(quor_json_passthrough_text(resp)); }

}  // namespace quor::web
