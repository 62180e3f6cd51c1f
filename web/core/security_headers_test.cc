/*
 * Checks the security headers at three levels: the hashes of a page's inline scripts, the header
 * lines built for one content type and body, and a whole answer with those lines added to its
 * head. The policy test sets the upstream addresses through WebEnv before it asks for headers,
 * because the expected picture sources depend on them.
 */
#include "web/core/security_headers.h"

#include <gtest/gtest.h>

#include "tests/support/web_env.h"

namespace quor::web {
namespace {

TEST(SecurityHeaders, InlineScriptsAreAllowedByTheirHashesOnly) {
  // echo -n "alert(1)" | openssl dgst -sha256 -binary | base64
  const auto hashes = quor_inline_script_hashes(
      "<p>x</p><script>alert(1)</script><script src='/a.js'></script>"
      "<script>alert(1)</script><script></script>");
  // Four script elements go in and two hashes come out: the one with src is skipped and the two
  // alert(1) scripts share one entry. The empty element still counts, and the order is that of
  // first appearance.
  ASSERT_EQ(hashes.size(), 2u) << "attributes are not inline scripts; a repeat is listed once";
  EXPECT_EQ(hashes[0], "'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='");
  EXPECT_EQ(hashes[1], "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_TRUE(quor_inline_script_hashes("<script>never closed").empty());
}

TEST(SecurityHeaders, PagesGetAPolicyAndEveryAnswerNosniff) {
  WebEnv env;
  // One upstream is plain http and must appear in img-src; the other has a script scheme and must
  // leave no trace in the policy.
  env.set("QUOR_DPIMDB_URL", "http://127.0.0.1:8155").set("QUOR_STREAMING_URL", "javascript:alert(1)");
  const std::string page = quor_security_headers("text/html; charset=utf-8", "<script>alert(1)</script>");
  EXPECT_NE(page.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos);
  EXPECT_NE(page.find("Referrer-Policy: same-origin\r\n"), std::string::npos);
  const auto csp_at = page.find("Content-Security-Policy: ");
  ASSERT_NE(csp_at, std::string::npos);
  // Cut at the header's own CRLF, so the searches below cannot match text from another header
  // line.
  const std::string csp = page.substr(csp_at, page.find("\r\n", csp_at) - csp_at);
  EXPECT_NE(csp.find("script-src 'self' 'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI=';"), std::string::npos)
      << csp;
  EXPECT_NE(csp.find("style-src 'self' 'unsafe-inline';"), std::string::npos);
  // Equal first and last positions mean the word occurs once, and the check above places that one
  // in style-src.
  EXPECT_EQ(csp.find("'unsafe-inline'"), csp.rfind("'unsafe-inline'")) << "inline styles only, never inline scripts";
  EXPECT_NE(csp.find("img-src 'self' data: https: http://127.0.0.1:8155;"), std::string::npos) << csp;
  EXPECT_EQ(csp.find("javascript"), std::string::npos) << "only http and https origins";
  EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos);
  const std::string css = quor_security_headers("text/css", "x");
  EXPECT_EQ(css.find("Content-Security-Policy"), std::string::npos);
  EXPECT_NE(css.find("nosniff"), std::string::npos);
}

TEST(SecurityHeaders, WholeAnswersGetThemOnce) {
  WebEnv env;
  const struct {
    const char* what;
    std::string answer;
    bool policy;
  } cases[] = {
      {"error page", "Status: 404\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>x</p>", true},
      {"redirect", "Status: 302\r\nLocation: /\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<a>", true},
      {"plain text", "Status: 429\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nwait", false},
      {"json", "Status: 401\r\nContent-Type: application/json; charset=utf-8\r\n\r\n{}", false},
      {"not modified", "Status: 304\r\nETag: \"p1\"\r\n\r\n", false},
  };
  for (const auto& c : cases) {
    const std::string out = quor_with_security_headers(c.answer);
    const auto end = out.find("\r\n\r\n");
    // The 2 keeps the CRLF of the last header line, so the nosniff search also matches when that
    // line ends the head.
    const std::string head = out.substr(0, end + 2);
    EXPECT_NE(head.find("\r\nX-Content-Type-Options: nosniff\r\n"), std::string::npos) << c.what;
    EXPECT_EQ(head.find("Content-Security-Policy: ") != std::string::npos, c.policy) << c.what;
    EXPECT_EQ(out.substr(end + 4), c.answer.substr(c.answer.find("\r\n\r\n") + 4)) << c.what;
    // Running a finished answer through again must change nothing, down to the byte.
    EXPECT_EQ(quor_with_security_headers(out), out) << c.what << ": not twice";
  }
}

}  // namespace
}  // namespace quor::web
