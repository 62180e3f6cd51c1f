#include "web/core/links.h"

#include <cstdlib>

#include "common/env.h"
#include "common/text_codec.h"
#include "web/core/config.h"

namespace quor::web {

namespace {

bool only_bytes_of(std::string_view text, std::string_view extra) {
  for (char c : text) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && extra.find(c) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

namespace {

std::string prefix_of(std::string p) {
  if (p.empty() || p[0] != '/' || p.starts_with("//") || p.find("..") != std::string::npos ||
      !only_bytes_of(p, "-/_") || p.size() >= 127)
    return {};
  while (!p.empty() && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

std::string quor_prefix() {
  // A page asks for the prefix once per link; the header rarely changes within a process.
  static std::string last_header, last_prefix;
  const std::string header = env_text("HTTP_X_FORWARDED_PREFIX");
  if (header != last_header) {
    last_prefix = prefix_of(header);
    last_header = header;
  }
  return last_prefix;
}

std::string quor_page_path(std::string_view path, std::string_view name, std::string_view value, std::int64_t page,
                           bool first_page_bare) {
  std::string out = std::string(path) + "?" + std::string(name) + "=" + percent_encode(value);
  if (page > 1 || !first_page_bare) out += "&page=" + std::to_string(page);
  return out;
}

std::string quor_link(std::string_view path) {
  if (path.empty()) path = "/";
  std::string out;
  if (path[0] != '/' || path.starts_with("//"))
    out = std::string(path);
  else
    out = quor_prefix() + std::string(path);
  if (out.size() > 511) out.resize(511);
  return out;
}

std::string quor_site_url() { return quor_config("QUOR_SITE_URL", ""); }

std::string quor_origin() {
  // The route server hands X-Forwarded-Host and X-Forwarded-Proto on from trusted proxies
  // only (QUOR_TRUSTED_PROXIES), so here they are the proxy's word: the host and port the
  // browser asked for, and https unless the proxy says plain http.
  const std::string host = env_text("HTTP_X_FORWARDED_HOST");
  if (!host.empty() && host.size() <= 199 && only_bytes_of(host, ":-."))
    return std::string(env_text("HTTP_X_FORWARDED_PROTO") == "http" ? "http" : "https") + "://" + host;
  if (std::string site = quor_site_url(); !site.empty()) return site;
  const std::string h = env_text("HTTP_HOST");
  if (!h.empty() && h.size() <= 189 && h.find_first_of("\"'<>/ ") == std::string::npos) {
    return std::string(quor_request_is_https() ? "https" : "http") + "://" + h;
  }
  return {};
}

bool quor_request_is_https() { return env_text("HTTP_X_FORWARDED_PROTO") == "https" || env_text("HTTPS") == "on"; }

std::optional<std::string> quor_data_picture(std::string_view url) {
  constexpr std::string_view kPrefix = "data:image/", kBase64 = ";base64,";
  if (!url.starts_with(kPrefix)) return std::nullopt;
  const std::string_view rest = url.substr(kPrefix.size());
  const auto comma = rest.find(kBase64);
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view type = rest.substr(0, comma), payload = rest.substr(comma + kBase64.size());
  if (payload.empty() || payload.size() > QUOR_DATA_PICTURE_MAX) return std::nullopt;
  // Padding only at the end, and only as much as a whole text of four-letter groups has.
  if (const auto pad = payload.find('='); pad != std::string_view::npos) {
    const std::string_view tail = payload.substr(pad);
    if (tail.size() > 2 || tail.find_first_not_of('=') != std::string_view::npos || payload.size() % 4 != 0)
      return std::nullopt;
  }
  const auto bytes = base64_decode(payload);
  if (!bytes) return std::nullopt;
  const std::string_view b = *bytes;
  const bool fits = (type == "png" && b.starts_with("\x89PNG\r\n\x1A\n")) ||
                    (type == "jpeg" && b.starts_with("\xFF\xD8\xFF")) ||
                    (type == "gif" && (b.starts_with("GIF87a") || b.starts_with("GIF89a"))) ||
                    (type == "webp" && b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP");
  if (!fits) return std::nullopt;
  return std::string(url);
}

std::string quor_img(std::string_view url, std::string_view size) {
  if (auto picture = quor_data_picture(url)) return std::move(*picture);
  // Picture addresses come from the upstream: only http and https ones, a path of this
  // site or a checked raster data: picture reach a page, never javascript:, another data:
  // address or anything else a browser would act on.
  const bool own_path = url.starts_with('/') && !url.starts_with("//") && !url.starts_with("/\\");
  if (!url.starts_with("https://") && !url.starts_with("http://") && !own_path) return {};
  constexpr std::string_view kOriginal = "/t/p/original/";
  const auto at = url.find(kOriginal);
  if (at == std::string_view::npos || size.empty() || size[0] != 'w') return std::string(url);
  if (at + 32 > 1024) return std::string(url);
  std::string out(url.substr(0, at));
  out += "/t/p/";
  out += size;
  out += '/';
  out += url.substr(at + kOriginal.size());
  if (out.size() > 1023) out.resize(1023);
  return out;
}

}  // namespace quor::web
