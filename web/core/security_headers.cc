/*
 * Builds the security header lines for an answer and splices them into its head.
 * quor_with_security_headers takes the content type from the head and hands it on with the body;
 * for HTML the body's inline scripts are hashed and joined with the configured upstream origins
 * into one policy. The hashes cover the body's exact bytes, so this has to run once the page is
 * final: a script edited afterwards no longer matches and the browser refuses it.
 */
#include "web/core/security_headers.h"

#include <sodium.h>

#include "common/text_codec.h"
#include "web/core/config.h"

namespace quor::web {

namespace {

constexpr std::string_view kOpen = "<script>";
constexpr std::string_view kClose = "</script>";
constexpr std::string_view kEveryAnswer = "X-Content-Type-Options: nosniff\r\nReferrer-Policy: same-origin\r\n";

// The "scheme://host[:port]" of an http or https address; "" for anything else.
std::string web_origin(std::string_view url) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) return {};
  const auto host = url.find("://") + 3;
  const auto end = url.find_first_of("/?#", host);
  const std::string_view origin = url.substr(0, end);
  if (origin.size() == host || origin.find_first_of(" ;,'\"") != std::string_view::npos) return {};
  return std::string(origin);
}

// The upstream services the browser may reach directly: pictures, links and streams.
std::string upstream_sources() {
  // Each origin brings its own leading space, so the list can follow another source directly and
  // adds nothing when empty.
  std::string out;
  for (const char* name :
       {"QUOR_DPIMDB_URL", "QUOR_GETLINK_BASE", "QUOR_STREAMING_URL", "QUOR_MARKER_HOST", "QUOR_IMAGE_ORIGIN"}) {
    const std::string origin = web_origin(quor_config(name, ""));
    if (!origin.empty() && out.find(" " + origin) == std::string::npos) out += " " + origin;
  }
  return out;
}

}  // namespace

std::vector<std::string> quor_inline_script_hashes(std::string_view html) {
  std::vector<std::string> hashes;
  for (auto at = html.find(kOpen); at != std::string_view::npos; at = html.find(kOpen, at)) {
    const auto start = at + kOpen.size();
    const auto end = html.find(kClose, start);
    if (end == std::string_view::npos) break;
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(html.data() + start), end - start);
    std::string hash =
        "'sha256-" + base64_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest)) + "'";
    bool seen = false;
    for (const auto& h : hashes) seen = seen || h == hash;
    if (!seen) hashes.push_back(std::move(hash));
    // Resuming after the closing tag keeps a "<script>" written inside a script's text from
    // counting as another element.
    at = end + kClose.size();
  }
  return hashes;
}

std::string quor_content_security_policy(std::string_view html) {
  const std::string upstream = upstream_sources();
  std::string scripts = "'self'";
  for (const auto& hash : quor_inline_script_hashes(html)) scripts += " " + hash;
  // Images and media already admit any https source, so there the upstream list matters for plain
  // http origins; connect-src has no such wildcard and needs it for both schemes.
  return "default-src 'self'; script-src " + scripts +
         "; style-src 'self' 'unsafe-inline'; img-src 'self' data: https:" + upstream +
         "; media-src 'self' blob: https:" + upstream + "; connect-src 'self'" + upstream +
         "; worker-src 'self' blob:; object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";
}

std::string quor_html_security_headers(std::string_view policy) {
  return std::string(kEveryAnswer) + "Content-Security-Policy: " + std::string(policy) + "\r\n";
}

std::string quor_security_headers(std::string_view type, std::string_view body) {
  // A prefix test, so a type with a charset parameter still counts as HTML.
  if (type.starts_with("text/html")) return quor_html_security_headers(quor_content_security_policy(body));
  return std::string(kEveryAnswer);
}

std::string quor_with_security_headers(std::string_view answer) {
  const auto end = answer.find("\r\n\r\n");
  if (end == std::string_view::npos) return std::string(answer);
  // The head keeps its last line's CRLF, so new lines can follow it. In "A: b\r\n\r\nhi" end is 4:
  // the head is the first 6 bytes, the blank line starts at 6 and the body at 8.
  const std::string_view head = answer.substr(0, end + 2);
  constexpr std::string_view marker = "X-Content-Type-Options:";
  // Matches only at the start of a head line, so the same text in the body or within another
  // header's value does not count.
  if (head.starts_with(marker) || head.find("\r\n" + std::string(marker)) != std::string_view::npos)
    return std::string(answer);
  std::string_view type;
  if (const auto at = head.find("Content-Type: "); at == 0 || (at != std::string_view::npos && head[at - 1] == '\n')) {
    const auto from = at + 14;
    type = head.substr(from, head.find("\r\n", from) - from);
  }
  // A 304 has no body of its own: a policy for it would replace the kept page's.
  const std::string headers = head.starts_with("Status: 304\r\n") ? std::string(kEveryAnswer)
                                                                  : quor_security_headers(type, answer.substr(end + 4));
  return std::string(head) + headers + std::string(answer.substr(end + 2));
}

}  // namespace quor::web
