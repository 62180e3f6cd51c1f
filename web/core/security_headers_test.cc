#include "web/core/security_headers.h"

#include <gtest/gtest.h>

#include "tests/support/web_env.h"

namespace quor::web {
namespace {

TEST(SecurityHeaders, InlineScriptsAreAllowedByTheirHashesOnly) {
  // echo -n "alert(1)" | openssl dgst -sha256 -binary | base64
  const auto hashes = quor_inline_script_hashes("<p>x</p><script>alert(1)</script><script src='/a.js'></script>"
                                                "<script>alert(1)</script><script></script>");
  ASSERT_EQ(hashes.size(), 2u) << "attributes are not inline scripts; a repeat is listed once";
  EXPECT_EQ(hashes[0], "'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='");
  EXPECT_EQ(hashes[1], "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_TRUE(quor_inline_script_hashes("<script>never closed").empty());
}

TEST(SecurityHeaders, PagesGetAPolicyAndEveryAnswerNosniff) {
  WebEnv env;
  env.set("QUOR_DPIMDB_URL", "http://127.0.0.1:8155").set("QUOR_STREAMING_URL", "javascript:alert(1)");
  const std::string page = quor_security_headers("text/html; charset=utf-8", "<script>alert(1)</script>");
  EXPECT_NE(page.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos);
  EXPECT_NE(page.find("Referrer-Policy: same-origin\r\n"), std::string::npos);
  const auto csp_at = page.find("Content-Security-Policy: ");
  ASSERT_NE(csp_at, std::string::npos);
  const std::string csp = page.substr(csp_at, page.find("\r\n", csp_at) - csp_at);
  EXPECT_NE(csp.find("script-src 'self' 'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI=';"), std::string::npos) << csp;
  EXPECT_NE(csp.find("style-src 'self' 'unsafe-inline';"), std::string::npos);
  EXPECT_EQ(csp.find("'unsafe-inline'"), csp.rfind("'unsafe-inline'")) << "inline styles only, never inline scripts";
  EXPECT_NE(csp.find("img-src 'self' data: https: http://127.0.0.1:8155;"), std::string::npos) << csp;
  EXPECT_EQ(csp.find("javascript"), std::string::npos) << "only http and https origins";
  EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos);
  const std::string css = quor_security_headers("text/css", "x");
  EXPECT_EQ(css.find("Content-Security-Policy"), std::string::npos);
  EXPECT_NE(css.find("nosniff"), std::string::npos);
}

}  // namespace
}  // namespace quor::web
