// The security headers of the web's answers. Every answer says "nosniff" and keeps its
// address to this site (Referrer-Policy); an HTML page also carries a Content-Security-Policy
// that runs only the page's own inline scripts (allowed one by one by their hashes, so a
// script injected into the page never runs), scripts served from this site, pictures and
// media from this site, https and the configured upstream services, and no framing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quor::web {

// "'sha256-<base64>'" of the text of every "<script>" element without attributes in `html`.
std::vector<std::string> quor_inline_script_hashes(std::string_view html);
// The Content-Security-Policy value for the page `html`.
std::string quor_content_security_policy(std::string_view html);
// The header lines (each ending in CRLF) of an HTML answer under `policy`.
std::string quor_html_security_headers(std::string_view policy);
// The header lines (each ending in CRLF) for an answer of content type `type`.
std::string quor_security_headers(std::string_view type, std::string_view body);
// A whole answer (head lines, an empty line, the body) with the security headers for its
// content type added to its head, unless it carries them already. Every answer a web route
// writes goes through here.
std::string quor_with_security_headers(std::string_view answer);

}  // namespace quor::web
