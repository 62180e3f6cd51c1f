/*
 * Answers a private page with a validator, so a reload of an unchanged page costs a 304 instead of
 * a body. The tag comes first, mixed from the page's sources and the request.
 * quor_answer_kept_page then tries the cheapest answers in turn: 304, kept brotli, kept HTML. If
 * it returns, nothing was kept, and the caller draws the page and passes it to
 * quor_keep_and_emit_page with the same tag.
 */
#include "web/ui/page_tag.h"

#include <sys/stat.h>

#include <cstdlib>

#include "common/etag.h"
#include "web/core/card_style.h"
#include "web/core/kept_encoding.h"
#include "web/core/out.h"
#include "web/core/post_guard.h"
#include "web/core/security_headers.h"
#include "web/core/theme_cookie.h"
#include "web/ui/header_identity.h"

namespace quor::web {

namespace {

// The running program's size and time of writing: a new build draws pages differently.
std::string build_stamp() {
  struct stat st {};
  // The link leads to the running executable. When it cannot be read, the stamp is the constant
  // "?", which no longer tells builds apart.
  if (::stat("/proc/self/exe", &st) != 0) return "?";
  return std::to_string(st.st_size) + "." + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

constexpr std::string_view kPrivate = "Cache-Control: private, no-cache";

}  // namespace

std::string quor_page_etag(std::string_view sources) {
  std::string basis(sources);
  for (const char* name :
       {"REQUEST_URI", "HTTP_HOST", "HTTP_X_FORWARDED_PROTO", "HTTP_X_FORWARDED_HOST", "HTTP_X_FORWARDED_PREFIX"}) {
    // An unset variable adds the same text as an empty one: just the separator.
    const char* value = std::getenv(name);
    basis.append("|").append(value ? value : "");
  }
  basis += "|theme=" + quor_theme_cookie().value_or("");
  basis += "|cards=" + std::to_string(quor_card_style());
  // No profile cookie leaves this empty, which differs from a profile numbered 0.
  basis += "|profile=" + (quor_profile_cookie() ? std::to_string(*quor_profile_cookie()) : std::string());
  basis += "|who=" + quor_header_identity_signature();
  basis += "|build=" + build_stamp();
  return quor_etag("p", basis);
}

void quor_page_not_modified_if_matches(const std::string& etag) {
  if (!quor_request_etag_matches(etag)) return;
  // No Content-Security-Policy: a browser puts a 304's headers over the page it kept, and
  // the policy of an empty body would block the kept page's own scripts.
  out_raw_and_exit("Status: 304\r\nETag: " + etag + "\r\n" + std::string(kPrivate) + "\r\n\r\n");
}

void quor_page_emit_tagged(std::string_view html, const std::string& etag) {
  out_header("ETag: " + etag);
  out_header(kPrivate);
  out_body("text/html; charset=utf-8", html);
}

void quor_page_emit_brotli(const EncodedPage& page, const std::string& etag) {
  // The policy is kept beside the page because only compressed bytes are at hand here.
  out_raw_and_exit("ETag: " + etag + "\r\n" + std::string(kPrivate) + "\r\n" + quor_html_security_headers(page.policy) +
                   "Content-Encoding: br\r\nVary: Accept-Encoding\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" +
                   page.bytes);
}

void quor_answer_kept_page(std::string_view slot, const std::string& etag) {
  quor_page_not_modified_if_matches(etag);
  if (quor_request_takes_brotli())
    if (const auto page = quor_kept_page_brotli(slot, etag)) quor_page_emit_brotli(*page, etag);
  if (const auto html = quor_kept_page(slot, etag)) quor_page_emit_tagged(*html, etag);
}

void quor_keep_and_emit_page(std::string_view slot, const std::string& etag, std::string_view html) {
  const auto encoded = quor_keep_page(slot, etag, html);
  // Without an encoded form, or for a client that does not take brotli, the plain HTML goes out.
  if (encoded && quor_request_takes_brotli()) quor_page_emit_brotli(*encoded, etag);
  quor_page_emit_tagged(html, etag);
}

}  // namespace quor::web
