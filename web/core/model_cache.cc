#include "web/core/model_cache.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ctime>
#include <optional>

#include "common/files.h"
#include "common/sealed_file.h"
#include "common/text_ids.h"
#include "web/core/config.h"
#include "web/core/gate.h"
#include "web/core/kept_encoding.h"
#include "web/core/security_headers.h"

namespace quor::web {

namespace {

// A kept answer: "<etag>\n<expires, epoch seconds>\n<body>".
struct KeptModel {
  std::string etag;
  long long expires = 0;
  std::string body;
};

// One copy per API path (the profile is in it) and sign-in mode. Not per credential: every
// visitor this web lets in is the owner's visitor, the API's models are the owner's and do
// not depend on which valid credential asked, and a copy per sign-in would make each new
// browser's first page wait for the whole model again.
std::string kept_slot(std::string_view api_path) {
  return quor_hash_hex(std::string(api_path) + "\nmode=" + std::to_string(static_cast<int>(quor_auth_mode())));
}

// A kept file: two head lines, then the body.
struct KeptFile {
  std::string first, second, body;
};

std::optional<KeptFile> read_kept_file(const std::string& path) {
  auto text = quor_read_sealed(path);
  if (!text) return std::nullopt;
  const auto first = text->find('\n');
  const auto second = first == std::string::npos ? first : text->find('\n', first + 1);
  if (second == std::string::npos) return std::nullopt;
  return KeptFile{text->substr(0, first), text->substr(first + 1, second - first - 1), text->substr(second + 1)};
}

std::optional<KeptModel> read_kept(const std::string& path) {
  auto file = read_kept_file(path);
  if (!file) return std::nullopt;
  KeptModel kept{std::move(file->first), 0, std::move(file->body)};
  const std::string& expires = file->second;
  if (std::from_chars(expires.data(), expires.data() + expires.size(), kept.expires).ec != std::errc()) return std::nullopt;
  return kept;
}

// Written beside and renamed into place, so a reader never sees half a file, and sealed,
// so a file damaged later is removed instead of served.
void write_atomic(const std::string& path, std::string_view head, std::string_view body) {
  quor_write_sealed(path, std::string(head) + std::string(body));
}

// Copies nobody used for this long are removed when a new one is made (profiles come and
// go, and a page kept for a query nobody asks again stays behind).
constexpr auto kUnusedCopyLife = std::chrono::hours(1);

void remove_unused_copies(const std::string& dir) {
  std::error_code ec;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const auto written = entry.last_write_time(ec);
    if (!ec && now - written > kUnusedCopyLife) std::filesystem::remove(entry.path(), ec);
  }
}

void write_kept(const std::string& path, const KeptModel& kept) {
  write_atomic(path, kept.etag + "\n" + std::to_string(kept.expires) + "\n", kept.body);
}

// "private, max-age=N" -> N; 0 without one.
long long max_age(const quor_http_resp& resp) {
  const auto value = quor_http_header(resp, "Cache-Control");
  if (!value || value->find("no-store") != std::string::npos) return 0;
  const auto at = value->find("max-age=");
  if (at == std::string::npos) return 0;
  long long seconds = 0;
  const char* start = value->data() + at + 8;
  std::from_chars(start, value->data() + value->size(), seconds);
  return seconds;
}

void use(quor_api_result& result, std::string body) {
  result.status = 200;
  result.body = std::move(body);
}

}  // namespace

std::optional<std::string> quor_kept_page(std::string_view slot, std::string_view page_etag) {
  auto text = quor_read_sealed(quor_kept_dir() + "/" + std::string(slot) + ".html");
  if (!text || page_etag.empty()) return std::nullopt;
  const auto eol = text->find('\n');
  if (eol == std::string::npos || std::string_view(*text).substr(0, eol) != page_etag) return std::nullopt;
  text->erase(0, eol + 1);
  return text;
}

std::optional<EncodedPage> quor_kept_page_brotli(std::string_view slot, std::string_view page_etag) {
  // "<page tag>\n<policy>\n<brotli bytes>"
  auto file = read_kept_file(quor_kept_dir() + "/" + std::string(slot) + ".br");
  if (!file || page_etag.empty() || file->first != page_etag) return std::nullopt;
  return EncodedPage{std::move(file->second), std::move(file->body)};
}

std::optional<EncodedPage> quor_keep_page(std::string_view slot, std::string_view page_etag, std::string_view html) {
  const std::string path = quor_kept_dir() + "/" + std::string(slot);
  write_atomic(path + ".html", std::string(page_etag) + "\n", html);
  if (!quor_brotli_allowed()) return std::nullopt;
  auto bytes = quor_brotli(html);
  if (!bytes) return std::nullopt;
  EncodedPage page{quor_content_security_policy(html), std::move(*bytes)};
  write_atomic(path + ".br", std::string(page_etag) + "\n" + page.policy + "\n", page.bytes);
  return page;
}

void quor_forget_kept_model(std::string_view path) {
  quor_forget_kept(kept_slot(quor_api_profile_path(path)));
}

void quor_forget_kept(std::string_view slot) {
  for (const char* extension : {".json", ".html", ".br"})
    std::remove((quor_kept_dir() + "/" + std::string(slot) + extension).c_str());
}

std::string quor_kept_dir() { return quor_config("QUOR_CACHE_DIR", quor_default_cache_dir()) + "/web-models"; }

bool quor_api_get_revalidated(std::string_view path, quor_api_result& result, KeptModelInfo& info) {
  password_gate();
  result = {};
  info = {};
  std::string& etag = info.etag;
  const std::string api_path = quor_api_profile_path(path);
  std::vector<std::string> headers = quor_api_headers(false);
  info.slot = kept_slot(api_path);
  const std::string file = quor_kept_dir() + "/" + info.slot + ".json";
  auto kept = read_kept(file);
  const long long now = static_cast<long long>(std::time(nullptr));
  if (kept && now < kept->expires) {
    etag = kept->etag;
    use(result, std::move(kept->body));
    return true;
  }
  if (kept && !kept->etag.empty()) headers.push_back("If-None-Match: " + kept->etag);

  quor_http_resp resp;
  if (!quor_http_do("", "GET", api_path, headers, std::nullopt, 0, resp)) return false;
  if (resp.status == 304 && kept) {
    kept->expires = now + max_age(resp);
    write_kept(file, *kept);
    etag = kept->etag;
    use(result, std::move(kept->body));
    return true;
  }
  result.status = resp.status;
  if (resp.status == 200) {
    if (auto tag = quor_http_header(resp, "ETag"); tag && tag->find('\n') == std::string::npos) {
      etag = *tag;
      if (!kept) remove_unused_copies(quor_kept_dir());
      write_kept(file, {etag, now + max_age(resp), resp.body});
    }
  }
  result.body = std::move(resp.body);
  return true;
}

}  // namespace quor::web
