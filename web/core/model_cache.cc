#include "web/core/model_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>

#include "common/cache_trim.h"
#include "common/files.h"
#include "common/sealed_file.h"
#include "common/text_ids.h"
#include "web/core/config.h"
#include "web/core/gate.h"
#include "web/core/kept_encoding.h"
#include "web/core/security_headers.h"

namespace quor::web {

namespace {

// A kept answer: "<etag>\nmax-age=<seconds>\n<body>"; fresh until its modification time
// plus the max-age, so a revalidation that changes nothing only touches the file.
constexpr std::string_view kMaxAge = "max-age=";

struct KeptModel {
  std::string etag;
  long long max_age = 0;
  std::string body;
};

// One copy per API path (the profile is in it) and sign-in mode. Not per credential: every
// visitor this web lets in is the owner's visitor, the API's models are the owner's and do
// not depend on which valid credential asked, and a copy per sign-in would make each new
// browser's first page wait for the whole model again.
std::string kept_slot(std::string_view api_path) {
  return quor_hash_hex(std::string(api_path) + "\nmode=" + std::to_string(static_cast<int>(quor_auth_mode())));
}

std::string kept_model_file(std::string_view slot) { return quor_kept_dir() + "/" + std::string(slot) + ".json"; }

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

// "max-age=N" -> N. Anything else (a file of an older form held an expiry time there)
// is none, and the copy counts as missing.
std::optional<long long> max_age_line(std::string_view line) {
  if (!line.starts_with(kMaxAge)) return std::nullopt;
  line.remove_prefix(kMaxAge.size());
  long long seconds = 0;
  const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), seconds);
  if (ec != std::errc() || end != line.data() + line.size() || seconds < 0) return std::nullopt;
  return seconds;
}

std::optional<KeptModel> read_kept(const std::string& path) {
  auto file = read_kept_file(path);
  if (!file) return std::nullopt;
  const auto age = max_age_line(file->second);
  if (!age) return std::nullopt;
  return KeptModel{std::move(file->first), *age, std::move(file->body)};
}

// The kept copy's tag, max-age and time of writing, read from its first lines only.
struct KeptHead {
  std::string etag;
  long long max_age = 0;
  long long written = 0;
};

// Tags and the max-age line are short; a head that does not fit is not ours.
constexpr std::size_t kKeptHeadMax = 512;

std::optional<KeptHead> read_kept_head(const std::string& path) {
  const auto head = quor_read_sealed_head(path, kKeptHeadMax);
  if (!head) return std::nullopt;
  const std::string_view text = head->text;
  const auto first = text.find('\n');
  const auto second = first == std::string_view::npos ? first : text.find('\n', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto age = max_age_line(text.substr(first + 1, second - first - 1));
  if (!age) return std::nullopt;
  return KeptHead{std::string(text.substr(0, first)), *age, static_cast<long long>(head->written)};
}

// Written beside and renamed into place, so a reader never sees half a file, and sealed,
// so a file damaged later is removed instead of served.
// The cache directory, web-models/ included, stays within QUOR_CACHE_MAX_BYTES (512 MiB
// by default), looked at no more often than every 10 seconds (common/cache_trim.h).
constexpr long long kCacheMaxBytesDefault = 512LL << 20;
constexpr int kTrimEvery = 10;

long long cache_max_bytes() {
  const std::string text = quor_config("QUOR_CACHE_MAX_BYTES", "");
  long long n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc() && n > 0 ? n : kCacheMaxBytesDefault;
}

void write_atomic(const std::string& path, std::string_view head, std::string_view body) {
  quor_write_sealed(path, std::string(head) + std::string(body));
  cache_trim_tree_every(quor_config("QUOR_CACHE_DIR", quor_default_cache_dir()), cache_max_bytes(), kTrimEvery);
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
  write_atomic(path, kept.etag + "\n" + std::string(kMaxAge) + std::to_string(kept.max_age) + "\n", kept.body);
}

// Marks the kept copy as revalidated now; false when its time could not be set.
bool touch(const std::string& path) { return ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0; }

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

// Answers from the kept copy whose head was read: its body now, or later when asked so.
// False when the body does not match the head (the copy is removed; ask again).
bool use_kept(const std::string& file, quor_api_result& result, KeptModelInfo& info, KeptBody when) {
  if (when == KeptBody::later) {
    result.status = 200;
    info.body_later = true;
    return true;
  }
  auto kept = read_kept(file);
  if (!kept || kept->etag != info.etag) {
    std::remove(file.c_str());
    return false;
  }
  use(result, std::move(kept->body));
  return true;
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

void quor_forget_kept_model(std::string_view path) { quor_forget_kept(kept_slot(quor_api_profile_path(path))); }

void quor_forget_kept(std::string_view slot) {
  for (const char* extension : {".json", ".html", ".br"})
    std::remove((quor_kept_dir() + "/" + std::string(slot) + extension).c_str());
}

std::string quor_kept_dir() { return quor_config("QUOR_CACHE_DIR", quor_default_cache_dir()) + "/web-models"; }

bool quor_api_get_revalidated(std::string_view path, quor_api_result& result, KeptModelInfo& info, KeptBody when) {
  password_gate();
  result = {};
  info = {};
  const std::string api_path = quor_api_profile_path(path);
  std::vector<std::string> headers = quor_api_headers(false);
  info.slot = kept_slot(api_path);
  const std::string file = kept_model_file(info.slot);
  const auto head = read_kept_head(file);
  const long long now = static_cast<long long>(std::time(nullptr));
  // A copy found damaged once its body is read is gone; asking again fetches the whole.
  const auto again = [&] { return quor_api_get_revalidated(path, result, info, when); };
  if (head && now >= head->written && now < head->written + head->max_age) {
    info.etag = head->etag;
    return use_kept(file, result, info, when) || again();
  }
  if (head && !head->etag.empty()) headers.push_back("If-None-Match: " + head->etag);

  quor_http_resp resp;
  const bool asked = quor_http_do("", "GET", api_path, headers, std::nullopt, 0, resp);
  // Stale if error: while the API fails, the copy kept past its max-age stands in.
  if ((!asked || resp.status >= 500) && head) {
    info.etag = head->etag;
    if (use_kept(file, result, info, when)) return true;
    info.etag.clear();
  }
  if (!asked) return false;
  if (resp.status == 304 && head) {
    info.etag = head->etag;
    const long long age = max_age(resp);
    if (age == head->max_age && touch(file)) return use_kept(file, result, info, when) || again();
    auto kept = read_kept(file);
    if (!kept || kept->etag != head->etag) {
      std::remove(file.c_str());
      return again();
    }
    kept->max_age = age;
    write_kept(file, *kept);
    use(result, std::move(kept->body));
    return true;
  }
  result.status = resp.status;
  if (resp.status == 200) {
    if (auto tag = quor_http_header(resp, "ETag"); tag && tag->find('\n') == std::string::npos) {
      info.etag = *tag;
      if (!head) remove_unused_copies(quor_kept_dir());
      write_kept(file, {info.etag, max_age(resp), resp.body});
    }
  }
  result.body = std::move(resp.body);
  return true;
}

KeptAnswer quor_api_get_kept(std::string_view path) {
  KeptAnswer a;
  a.answered = quor_api_get_revalidated(path, a.api, a.kept);
  if (a.answered) a.api.doc = quor::json::Doc::parse(a.api.body);
  return a;
}

const quor::json::Value* KeptAnswer::usable() const {
  return answered && api.status == 200 && api.doc ? &api.doc->root() : nullptr;
}

bool quor_kept_model_body(std::string_view path, quor_api_result& result, KeptModelInfo& info) {
  if (!info.body_later) return true;
  info.body_later = false;
  const std::string file = kept_model_file(info.slot);
  if (use_kept(file, result, info, KeptBody::now)) return true;
  return quor_api_get_revalidated(path, result, info, KeptBody::now);
}

}  // namespace quor::web
