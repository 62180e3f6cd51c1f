#include "web/core/out.h"

#include <gtest/gtest.h>

#include "web/core/http_client.h"

namespace quor::web {

TEST(WebOut, JsonErrorBody) {
  EXPECT_EQ(quor_json_err_body(std::nullopt, std::nullopt), "{\"ok\":false,\"error\":\"error\",\"message\":\"\"}\n");
  EXPECT_EQ(quor_json_err_body("bad\"code", "line\nbreak"),
            "{\"ok\":false,\"error\":\"bad\\\"code\",\"message\":\"line\\nbreak\"}\n");
}

TEST(WebOut, JsonOkBodyNamesTheOneChoice) {
  EXPECT_EQ(quor_json_ok_body("profile", 7), "{\"ok\":true,\"profile\":7}\n");
  EXPECT_EQ(quor_json_ok_body("theme", "dark"), "{\"ok\":true,\"theme\":\"dark\"}\n");
  EXPECT_EQ(quor_json_ok_body("theme", "a\"b"), "{\"ok\":true,\"theme\":\"a\\\"b\"}\n") << "text is escaped";
}

TEST(WebOut, StatusLine) {
  EXPECT_EQ(out_status_text(200), "");
  EXPECT_EQ(out_status_text(404), "Status: 404\r\n");
}

TEST(WebOut, RedirectEscapesTheLinkAndKeepsExtraHeadersInTheHead) {
  const std::string text = out_redirect_text("/a?b=1&c='x'", "Set-Cookie: k=v\r\n");
  EXPECT_EQ(
      text.substr(0, text.find("\r\n\r\n") + 4),
      "Status: 302\r\nLocation: /a?b=1&c='x'\r\nSet-Cookie: k=v\r\nContent-Type: text/html; charset=utf-8\r\n\r\n");
  EXPECT_NE(text.find("<a href=\"/a?b=1&amp;c=&#x27;x&#x27;\">Continue</a>"), std::string::npos);
}

TEST(WebOut, PassthroughKeepsTheApisAnswerOrReportsUpstream) {
  EXPECT_EQ(quor_json_passthrough_text(quor_http_resp{503, "{\"x\":1}"}),
            "Status: 503\r\n" + std::string(QUOR_JSON_HEADERS) +
                "Content-Type: application/json; charset=utf-8\r\n\r\n{\"x\":1}");
  EXPECT_EQ(quor_json_passthrough_text(quor_http_resp{200, "{}"}),
            std::string(QUOR_JSON_HEADERS) + "Content-Type: application/json; charset=utf-8\r\n\r\n{}");
  EXPECT_EQ(quor_json_passthrough_text(quor_http_resp{}),
            "Status: 502\r\n" + std::string(QUOR_JSON_HEADERS) +
                "Content-Type: application/json; charset=utf-8\r\n\r\n"
                "{\"ok\":false,\"error\":\"upstream\",\"message\":\"The DRAVE+ API did not answer.\"}\n");
}

}  // namespace quor::web
