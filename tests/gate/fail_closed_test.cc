// The gates when something around them fails: guesses are throttled at the API too, a
// guess that cannot be counted is refused, a sign-out that cannot be recorded says so, and
// a signed-out list of any size is checked. The data directory is a real full disk (a
// small tmpfs) when the test may mount one.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/password_token.h"
#include "tests/support/full_dir.h"
#include "tests/support/html_probe.h"
#include "tests/support/route_server.h"
#include "tests/support/throttle_seed.h"
#include "tests/support/upstream_server.h"

namespace {

using quor::test::http_request;
using quor::test::HttpResult;
using quor::test::RouteServer;
using Headers = std::vector<std::pair<std::string, std::string>>;

constexpr const char* PASSWORD = "open sesame";
constexpr const char* UNRECORDED = "cannot record sign-in attempts: ";

class FailClosed : public ::testing::Test {
 protected:
  void SetUp() override {
    api_stand_in_.on("/home", {.body = R"({"ok":true})"});
    const std::vector<std::string> common = {"QUOR_AUTH=password", std::string("QUOR_PASSWORD=") + PASSWORD,
                                             "QUOR_DATA_DIR=" + data_.path(), "QUOR_CACHE_DIR=" + cache_.path()};
    api_ = std::make_unique<RouteServer>(QUOR_BIN_DIR "/dravel-server", QUOR_GATE_ROUTES, common);
    std::vector<std::string> web = common;
    web.insert(web.end(), {"SERVER_QUERY_STRING=raw", "QUOR_API_URL=" + api_stand_in_.url()});
    web_ = std::make_unique<RouteServer>(QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/web", web);
  }

  HttpResult api(const Headers& headers) { return http_request(api_->port(), "GET", "/whoami", headers); }
  HttpResult web_home(const std::string& token) {
    return http_request(web_->port(), "GET", "/?format=json", {{"Cookie", "quor_pw=" + token}});
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(web_->port()); }
  // The password goes into the form body as it is, so callers must encode it: "open+sesame" stands
  // for "open sesame".
  HttpResult sign_in(const std::string& password) {
    return http_request(web_->port(), "POST", "/login",
                        {{"Content-Type", "application/x-www-form-urlencoded"}, {"Origin", origin()}},
                        "next=%2F&password=" + password);
  }
  HttpResult sign_out(const std::string& token) {
    return http_request(web_->port(), "POST", "/logout", {{"Cookie", "quor_pw=" + token}, {"Origin", origin()}});
  }
  // The prefix "quor_pw=" is 8 characters long, and the token runs from there to the first
  // semicolon, or to the end if there is none. No such cookie gives an empty string, which tests
  // read as not signed in.
  static std::string token_of(const HttpResult& answer) {
    const std::string cookie = answer.header("Set-Cookie");
    return cookie.starts_with("quor_pw=") ? cookie.substr(8, cookie.find(';') - 8) : "";
  }

  quor::test::FullDir data_;
  quor::test::TempDir cache_{"quor-fail-closed-cache"};
  quor::test::UpstreamServer api_stand_in_;
  std::unique_ptr<RouteServer> api_, web_;
};

TEST_F(FailClosed, TheApiGateThrottlesPasswordGuessesPerAddress) {
  // Uses up the tries that are free of any wait; each is still answered as a plain wrong password.
  for (int i = 0; i < QUOR_THROTTLE_FREE; ++i)
    EXPECT_EQ(api({{"X-Quor-Password", "guess"}}).status, 401) << "try " << i;
  // The first wait is a second; more failures make it long enough for any machine's pace.
  quor::test::add_failed_guesses(data_.path(), "api 127.0.0.1", 5);
  // The guesses came in the password header and this one comes as a Bearer header, so both kinds
  // share one count per address.
  const auto held = api({{"Authorization", "Bearer guess"}});
  EXPECT_EQ(held.status, 429);
  EXPECT_FALSE(held.header("Retry-After").empty());
  EXPECT_TRUE(held.body.starts_with(R"({"ok":false,"error":"too_many_attempts",)")) << held.body;
  EXPECT_EQ(api({{"X-Quor-Password", PASSWORD}}).status, 429) << "the address waits, whatever it sends";
  EXPECT_EQ(api({{"Cookie", "quor_pw=" + quor_password_token(PASSWORD)}}).status, 200) << "a token is no guess";
}

TEST_F(FailClosed, AGuessThatCannotBeCountedIsRefusedUntilItCanBe) {
  data_.fill();
  // The password is right, yet it is refused, because every password has to be counted before it
  // is answered.
  const auto api_guess = api({{"X-Quor-Password", PASSWORD}});
  EXPECT_EQ(api_guess.status, 503);
  EXPECT_NE(api_guess.body.find(std::string(R"("error":"unavailable","message":")") + UNRECORDED), std::string::npos)
      << api_guess.body;
  const auto page = sign_in("open+sesame");
  EXPECT_EQ(page.status, 503) << "even the right password: the guess could not be counted";
  EXPECT_EQ(token_of(page), "");
  EXPECT_TRUE(HtmlProbe(page.body).text("//div[@class='login-err']").starts_with(UNRECORDED)) << page.body;
  // The system's error text is known only when the directory is a real tmpfs that ran full;
  // otherwise the failure is brought about differently and its wording is left open.
  if (data_.is_tmpfs()) {
    EXPECT_NE(page.body.find("No space left on device"), std::string::npos);
  }
  const auto header = http_request(web_->port(), "GET", "/?format=json", {{"X-Quor-Password", PASSWORD}});
  EXPECT_EQ(header.status, 503);
  EXPECT_EQ(api({{"Cookie", "quor_pw=" + quor_password_token(PASSWORD)}}).status, 200) << "a token is no guess";

  // Neither server is restarted, so the gates must notice by themselves that recording works
  // again.
  data_.free();
  EXPECT_EQ(api({{"X-Quor-Password", PASSWORD}}).status, 200);
  EXPECT_EQ(sign_in("open+sesame").status, 302);
}

TEST_F(FailClosed, ASignOutThatCannotBeRecordedSaysSoAndKeepsTheCookie) {
  // Signing in comes before the disk is filled, since a sign-in that cannot be counted would be
  // refused and leave no token to sign out.
  const std::string token = token_of(sign_in("open+sesame"));
  ASSERT_FALSE(token.empty());
  data_.fill();
  const auto failed = sign_out(token);
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.header("Set-Cookie"), "") << "the cookie stays: the sign-in still works";
  EXPECT_NE(failed.body.find("still works"), std::string::npos);
  EXPECT_EQ(web_home(token).status, 200);

  data_.free();
  const auto done = sign_out(token);
  EXPECT_EQ(done.status, 302);
  EXPECT_EQ(web_home(token).status, 401);
  // The sign-out was made at the web server, but the API refuses the token too, through the shared
  // data directory.
  EXPECT_EQ(api({{"Cookie", "quor_pw=" + token}}).status, 401);
}

TEST_F(FailClosed, ASignedOutListPast4MiBIsStillChecked) {
  const std::string token = token_of(sign_in("open+sesame"));
  // The token is 92 characters: 10, a separator, 16, a separator and 64. The middle part therefore
  // starts at offset 11, which is where the list entry below takes its 16 characters from.
  ASSERT_EQ(token.size(), 10 + 1 + 16 + 1 + 64u) << token;
  {
    // The text list older versions kept: one entry per line, this token's nonce last.
    std::ofstream list(data_.path() + "/signed-out.txt");
    const std::string line = "0123456789abcdef 9999999999\n";
    // Each line is 28 bytes, so the loop stops at 5,242,888 bytes, just past 5 MiB. A reader that
    // stopped at 4 MiB would miss the entry written after it.
    for (std::size_t written = 0; written <= 5u * 1024 * 1024; written += line.size()) list << line;
    list << token.substr(11, 16) << " 9999999999\n";
  }
  EXPECT_EQ(web_home(token).status, 401);
  EXPECT_EQ(api({{"Cookie", "quor_pw=" + token}}).status, 401);
  // A fresh token that is not on the list must still work, which shows that the long list does not
  // simply refuse everyone.
  const std::string other = token_of(sign_in("open+sesame"));
  EXPECT_EQ(web_home(other).status, 200);
  EXPECT_EQ(sign_out(other).status, 302) << "moves the list into the index";
  // The old token is checked again because its entry must survive the move, and the new one must
  // have been added.
  EXPECT_EQ(web_home(token).status, 401);
  EXPECT_EQ(web_home(other).status, 401);
}

}  // namespace
