// The access gate through the route server: a route that calls quor_require_auth refuses
// a visitor without a credential and admits the password header, the token cookie and
// the Bearer header.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/password_token.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Sends one request per credential to a protected route and compares status and body with fixed
// texts. The fixture starts a new server for each test, while the cases inside a test share it.
// Both tests walk a table of header sets, so a new case is one more row. The password holds a
// space on purpose for these cases, which pass it raw in the headers.
constexpr const char* PASSWORD = "open sesame";
constexpr const char* REFUSAL =
    R"({"ok":false,"error":"unauthorized","message":"a valid X-Quor-Password header or quor_pw cookie is required"})";

class Gate : public ::testing::Test {
 protected:
  // Must stay above the server, whose settings are built from this path and which has to stop
  // before the directory is removed.
  quor::test::TempDir dirs{"quor-gate-test"};
  quor::test::RouteServer server{QUOR_BIN_DIR "/dravel-server",
                                 QUOR_GATE_ROUTES,
                                 {"QUOR_AUTH=password", std::string("QUOR_PASSWORD=") + PASSWORD, "QUOR_USER_ID=u-1",
                                  "QUOR_DATA_DIR=" + dirs.path(), "QUOR_CACHE_DIR=" + dirs.path()}};

  quor::test::HttpResult whoami(const Headers& headers) {
    return quor::test::http_request(server.port(), "GET", "/whoami", headers);
  }
};

TEST_F(Gate, VisitorWithoutAValidCredentialGetsThe401Envelope) {
  const std::string token = quor_password_token(PASSWORD);
  // The fourth row carries a valid token and is still refused, because the "junk" before it is not
  // a name=value pair. The same token after "theme=dark" is admitted in the next test.
  const Headers refused[] = {
      {},
      {{"X-Quor-Password", "open sesame!"}},
      {{"Cookie", std::string("quor_pw=") + PASSWORD}},  // the cookie must hold the token
      {{"Cookie", "junk; quor_pw=" + token}},
      {{"Authorization", "Basic open sesame"}},
  };
  for (const auto& headers : refused) {
    const auto reply = whoami(headers);
    EXPECT_EQ(reply.status, 401) << (headers.empty() ? "no credential" : headers[0].second);
    EXPECT_EQ(reply.body, REFUSAL);
    EXPECT_EQ(reply.header("Content-Type"), "application/json; charset=utf-8");
    // The refusal must not repeat the password back to the visitor.
    EXPECT_EQ(reply.body.find(PASSWORD), std::string::npos);
  }
}

TEST_F(Gate, HeaderTokenCookieAndBearerAreAdmitted) {
  // The last row shows that the word "bearer" may be in lower case and be followed by more than
  // one space.
  const Headers admitted[] = {
      {{"X-Quor-Password", PASSWORD}},
      {{"Cookie", "theme=dark; quor_pw=" + quor_password_token(PASSWORD) + "; lang=en"}},
      {{"Authorization", std::string("bearer  ") + PASSWORD}},
  };
  for (const auto& headers : admitted) {
    const auto reply = whoami(headers);
    EXPECT_EQ(reply.status, 200) << headers[0].first;
    EXPECT_EQ(reply.body, R"({"ok":true,"mode":"password","user":"u-1","name":"guest"})");
  }
}

}  // namespace
