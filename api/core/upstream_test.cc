/*
 * Runs the upstream client against a local test server that answers by path and records each
 * request, so a test can check both what went out and what came back. Settings reach the client
 * through environment variables, and several tests change one between two calls, relying on its
 * being read afresh each time. The plain TEST cases need no server; those on the Upstream fixture
 * have the client's base address pointed at it. The budget deadline is shared by the whole
 * process, so a test that starts a short one must replace it before it ends, or later calls in the
 * same run would be cut off.
 */
#include "api/core/upstream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"
#include "common/version.h"
#include "tests/support/route_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/upstream_server.h"

namespace quor::api {

using quor::test::UpstreamAnswer;
using quor::test::UpstreamServer;

TEST(JoinUrl, PutsExactlyOneSlashBetweenBaseAndPath) {
  struct Case {
    const char* base;
    const char* path;
    const char* want;
  } cases[] = {
      {"http://h", "/api/x", "http://h/api/x"},        {"http://h/", "/api/x", "http://h/api/x"},
      {"http://h///", "/api/x", "http://h/api/x"},     {"http://h//", "api/x", "http://h/api/x"},
      {"http://h", "api/x?a=1", "http://h/api/x?a=1"}, {"http://h//", "", "http://h"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_url(c.base, c.path), c.want) << c.base << " + " << c.path;
}

// The uncut address would take 8 + 5001 = 5009 bytes; join_url shortens it to QUOR_URL_MAX - 1
// without any sign to the caller.
TEST(JoinUrl, CutsAt4095Bytes) { EXPECT_EQ(join_url("http://h", "/" + std::string(5000, 'a')).size(), 4095u); }

// A positive argument wins over the setting. Zero or a negative one hands over to QUOR_TIMEOUT,
// which counts only when it is a positive number: "0", "-3" and "x" all end at 20.
TEST(UpstreamSettings, TimeLimitFallsBackToTheSettingThenTwenty) {
  struct Case {
    std::optional<std::string> setting;
    int given;
    int want;
  } cases[] = {{std::nullopt, 5, 5}, {"7", 5, 5},  {std::nullopt, 0, 20}, {"7", 0, 7},
               {"7", -1, 7},         {"0", 0, 20}, {"-3", 0, 20},         {"x", 0, 20}};
  for (const auto& c : cases) {
    ScopedEnv env;
    c.setting ? env.set("QUOR_TIMEOUT", *c.setting) : env.unset("QUOR_TIMEOUT");
    EXPECT_EQ(quor_http_timeout(c.given), c.want) << c.setting.value_or("(unset)") << " / " << c.given;
  }
}

TEST(UpstreamSettings, BaseAddressPrefersUrlThenBaseThenPlaceholder) {
  ScopedEnv env;
  env.set("QUOR_DPIMDB_URL", "http://first").set("QUOR_DPIMDB_BASE", "http://second");
  EXPECT_EQ(quor_dpimdb_base(), "http://first");
  // An empty value counts as not set, so the lookup moves on to QUOR_DPIMDB_BASE.
  env.set("QUOR_DPIMDB_URL", "");
  EXPECT_EQ(quor_dpimdb_base(), "http://second");
  env.unset("QUOR_DPIMDB_URL").unset("QUOR_DPIMDB_BASE");
  EXPECT_EQ(quor_dpimdb_base(), "https://dpimdb.dravel.invalid");
}

// The base address is given a trailing slash on purpose, so each call by path also depends on
// join_url dropping it. The no_proxy entry keeps curl from sending loopback requests to a proxy
// named in the environment, and unsetting QUOR_TIMEOUT makes calls without their own limit use 20
// seconds.
class Upstream : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("no_proxy", "127.0.0.1").set("QUOR_DPIMDB_URL", up.url() + "/").unset("QUOR_TIMEOUT");
  }
  UpstreamServer up;
  ScopedEnv env;
};

TEST_F(Upstream, GetSendsTheAgentAndAcceptHeadersOnly) {
  up.on("/api/AAA/GetHomePage", {.body = R"({"List":[]})"});
  const QuorHttpReply r = quor_upstream("/api/AAA/GetHomePage?userId=&profileId=0");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"List":[]})");
  ASSERT_EQ(up.requests().size(), 1u);
  const auto sent = up.requests()[0];
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.target, "/api/AAA/GetHomePage?userId=&profileId=0");
  EXPECT_EQ(sent.header("User-Agent"), "dravel-quor-api/" QUOR_VERSION);
  EXPECT_EQ(sent.header("Accept"), "application/json");
  EXPECT_FALSE(sent.has_header("Content-Type"));
  EXPECT_FALSE(sent.has_header("Accept-Encoding"));
}

// Text that is not UTF-8 is read with U+FFFD in its place, so the reply parses.
TEST_F(Upstream, BytesThatAreNotUtf8AreReadAsReplacementCharacters) {
  // The pair C3 A9 is well formed and stays. FF can never occur in UTF-8, and the last C3 lacks
  // its second byte because a quote follows, so each of the two becomes its own EF BF BD.
  up.on("/api/AAA/GetMovieDetails", {.body = "{\"title\":\"Caf\xC3\xA9 \xFF\xC3\"}"});
  const QuorHttpReply r = quor_upstream("/api/AAA/GetMovieDetails?ids=tt1");
  EXPECT_EQ(r.body, "{\"title\":\"Caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD\"}");
  const auto doc = quor::json::Doc::parse(*r.body);
  ASSERT_TRUE(doc);
  EXPECT_TRUE(quor::json::write(doc->root()));
}

TEST_F(Upstream, BodyGoesOutWithItsContentTypeAndWithoutExpect) {
  up.on("/api/KeyValue/Set", {.body = "{}"});
  const std::string big(2 << 20, 'x');  // large enough that curl would otherwise ask to continue
  EXPECT_EQ(quor_http_post("/api/KeyValue/Set", R"({"Key":"k"})", "", 5).status, 200);
  // An empty body is still a body: it keeps its Content-Type and goes out with length 0, unlike
  // the std::nullopt call below, where the header is removed.
  EXPECT_EQ(quor_http_post("/api/KeyValue/Set", "", "text/plain", 5).status, 200);
  EXPECT_EQ(quor_http_post("/api/KeyValue/Set", big, "application/octet-stream", 5).status, 200);
  EXPECT_EQ(quor_http_post("/api/KeyValue/Set", std::nullopt, "", 5).status, 200);
  const auto sent = up.requests();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  EXPECT_EQ(sent[0].body, R"({"Key":"k"})");
  EXPECT_EQ(sent[1].header("Content-Type"), "text/plain");
  EXPECT_EQ(sent[1].header("Content-Length"), "0");
  EXPECT_EQ(sent[2].body.size(), big.size());
  // The client adds a bare "Expect:" line, which tells curl to leave the header out; without it a
  // body this large could wait for a "100 Continue" first.
  EXPECT_FALSE(sent[2].has_header("Expect"));
  EXPECT_FALSE(sent[3].has_header("Content-Type"));
  EXPECT_EQ(sent[3].header("Content-Length"), "0");
  for (const auto& s : sent) EXPECT_EQ(s.method, "POST");
}

TEST_F(Upstream, OtherMethodsGoOutAsGiven) {
  up.on("/api/KeyValue/StartsWith", {.status = 404, .body = "gone"});
  const QuorHttpReply del = quor_http_request("DELETE", up.url() + "/api/KeyValue/StartsWith?k=a", std::nullopt, "", 5);
  EXPECT_EQ(del.status, 404);
  EXPECT_EQ(del.body, "gone");
  const QuorHttpReply head = quor_http_request("HEAD", up.url() + "/api/KeyValue/StartsWith", std::nullopt, "", 5);
  EXPECT_EQ(head.status, 404);
  // No body bytes arrive for HEAD, yet the transfer itself succeeded, so the body is present and
  // empty rather than missing.
  EXPECT_EQ(head.body, "");
  quor_http_request("", up.url() + "/api/KeyValue/StartsWith", std::nullopt, "", 5);
  // Exactly three: quor_http_request goes straight to http_req and never asks again.
  ASSERT_EQ(up.requests().size(), 3u);
  EXPECT_EQ(up.requests()[0].method, "DELETE");
  EXPECT_EQ(up.requests()[1].method, "HEAD");
  EXPECT_EQ(up.requests()[2].method, "GET");
}

TEST_F(Upstream, UrlWithoutPathIsRequestedAsSlash) {
  up.on("/", {.body = "root"});
  EXPECT_EQ(quor_http_get_url(up.url(), 5).body, "root");
  // The base loses its trailing slash and the empty path adds none, so curl itself supplies the
  // "/" of the request line.
  EXPECT_EQ(quor_upstream("").body, "root");
  ASSERT_EQ(up.requests().size(), 2u);
  EXPECT_EQ(up.requests()[0].target, "/");
}

TEST_F(Upstream, RedirectIsReturnedAndNotFollowed) {
  up.on("/moved", {.status = 302, .body = "see elsewhere", .headers = {{"Location", "/elsewhere"}}});
  const QuorHttpReply r = quor_upstream("/moved");
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.body, "see elsewhere");
  EXPECT_EQ(up.count("/elsewhere"), 0u);
}

TEST_F(Upstream, EveryStatusComesBackWithItsBody) {
  up.on("/empty", {.body = ""});
  up.on("/missing", {.status = 404, .body = R"({"message":"no"})"});
  up.on("/broken", {.status = 500, .body = "oops"});
  const QuorHttpReply empty = quor_upstream("/empty");
  EXPECT_EQ(empty.status, 200);
  ASSERT_TRUE(empty.body.has_value());  // an empty text, not none
  EXPECT_EQ(empty.body->size(), 0u);
  EXPECT_EQ(quor_upstream("/missing").body, R"({"message":"no"})");
  // A 500 counts as transient, so with the default retry setting the server is asked twice; the
  // last reply is the one returned.
  EXPECT_EQ(quor_upstream("/broken").status, 500);
}

TEST_F(Upstream, ReplyLargerThan64KiBArrivesWhole) {
  std::string big;
  // Running numbers rather than one repeated letter, so a lost, doubled or swapped piece would
  // show. The size forces the sink to grow past its first 65536 bytes.
  for (int i = 0; big.size() < 300000; ++i) big += std::to_string(i) + ",";
  up.on("/big", {.body = big});
  const QuorHttpReply r = quor_upstream("/big");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, big);
}

// A body past QUOR_UPSTREAM_MAX_BYTES is not taken: status 0, no body, and the reason for
// the message.
TEST_F(Upstream, ReplyOverTheSizeCapGivesStatusZero) {
  const std::string big(5000, 'x');
  up.on("/big", {.body = big});
  env.set("QUOR_UPSTREAM_MAX_BYTES", "4999");
  const QuorHttpReply r = quor_upstream("/big");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.body.has_value());
  EXPECT_TRUE(r.too_large);
  // The message reads the cap again instead of taking it from the reply, so this check has to come
  // before the setting changes.
  EXPECT_EQ(quor_http_failure(r), "reply larger than 4999 bytes");
  // The cap is inclusive: a body of exactly 5000 bytes is still taken.
  env.set("QUOR_UPSTREAM_MAX_BYTES", "5000");
  EXPECT_EQ(quor_upstream("/big").body, big);
  env.unset("QUOR_UPSTREAM_MAX_BYTES");
  EXPECT_EQ(quor_upstream_max_bytes(), 32LL << 20);
}

// A route's upstream calls end before the web front stops waiting for it: by default 3 s
// before the web's wait (QUOR_TIMEOUT, else 15 s).
TEST(UpstreamSettings, RouteBudgetEndsBeforeTheWebStopsWaiting) {
  struct Case {
    std::optional<std::string> timeout, budget;
    int want;
  } cases[] = {
      {std::nullopt, std::nullopt, 12}, {"20", std::nullopt, 17}, {"5", std::nullopt, 2}, {"2", std::nullopt, 1},
      {"0", std::nullopt, 12},          {std::nullopt, "7", 7},   {"5", "30", 30},        {std::nullopt, "-1", 12}};
  // Traced: unset gives 15 - 3 = 12, and "2" gives -1, raised to 1. A positive QUOR_ROUTE_BUDGET
  // is used as it is, even 30 beside a timeout of 5, while "-1" is ignored and gives 12 again.
  for (const auto& c : cases) {
    ScopedEnv env;
    c.timeout ? env.set("QUOR_TIMEOUT", *c.timeout) : env.unset("QUOR_TIMEOUT");
    c.budget ? env.set("QUOR_ROUTE_BUDGET", *c.budget) : env.unset("QUOR_ROUTE_BUDGET");
    EXPECT_EQ(quor_route_budget(), c.want) << c.timeout.value_or("-") << " / " << c.budget.value_or("-");
  }
}

// A call ends when the process's budget runs out, even with a longer limit of its own.
TEST_F(Upstream, BudgetCutsACallShort) {
  quor_route_budget_restart(1);  // this process's calls end within a second
  up.on("/slow", {.body = "late", .delay = std::chrono::seconds(5)});
  const auto start = std::chrono::steady_clock::now();
  // The exchange gets the smaller of 30000 ms and the roughly 1000 ms left. A timed-out reply is
  // not transient, so no second attempt follows.
  const QuorHttpReply r = quor_http_get("/slow", 30);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.timed_out);
  EXPECT_LT(took, std::chrono::seconds(3));
  // A restarted deadline can be replaced but not cleared, hence a new one a day away.
  quor_route_budget_restart(24 * 3600);  // out of the way of the other tests
}

// Time held back for a later step is not spent by the calls made meanwhile; once the
// scope ends it is there again. A reserve over what is left leaves the calls nothing.
TEST_F(Upstream, AReserveHoldsBudgetBackForTheStepAfter) {
  up.on("/quick", {.body = "ok"});
  quor_route_budget_restart(100);
  EXPECT_GT(*quor_budget_left_ms(), 90000);
  {
    const QuorBudgetReserve later(60000);
    // 100 s less the 60 s held back leaves at most 40 s.
    EXPECT_LE(*quor_budget_left_ms(), 40000);
    {
      const QuorBudgetReserve more(50000);
      // The two scopes add up to 110 s against a budget of 100 s; the result stops at 0 instead of
      // going negative.
      EXPECT_EQ(*quor_budget_left_ms(), 0);
      // With nothing left the call returns before curl is set up, marked as timed out, although
      // the server would answer at once.
      const QuorHttpReply r = quor_http_get("/quick", 30);
      EXPECT_EQ(r.status, 0);
      EXPECT_TRUE(r.timed_out);
    }
    EXPECT_EQ(quor_http_get("/quick", 30).status, 200);
  }
  EXPECT_GT(*quor_budget_left_ms(), 90000);
  quor_route_budget_restart(24 * 3600);  // out of the way of the other tests
}

TEST_F(Upstream, SilentServerGivesStatusZeroWithinTheLimit) {
  up.on("/slow", {.body = "late", .delay = std::chrono::seconds(8)});
  const auto start = std::chrono::steady_clock::now();
  const QuorHttpReply r = quor_http_get("/slow", 1);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.body.has_value());
  // The bound leaves slack above the 1 s limit but stays well under the server's 8 s delay, so
  // waiting for the late answer would fail here.
  EXPECT_LT(took, std::chrono::seconds(4));
}

TEST_F(Upstream, NoReplyGivesStatusZero) {
  const int closed_port = quor::test::free_port();  // nobody listens there
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(closed_port) + "/x";
  // Only the first address gets as far as a connection attempt. The other three lack an http or
  // https scheme and are turned down by request_fits.
  for (const std::string& url :
       {unreachable, std::string("ftp://127.0.0.1/x"), std::string("not a url"), std::string("/api/x")}) {
    const QuorHttpReply r = quor_http_get_url(url, 2);
    EXPECT_EQ(r.status, 0) << url;
    EXPECT_FALSE(r.body.has_value()) << url;
  }
}

// A full URL is passed on uncut, unlike one built by join_url, so one that is too long is refused
// rather than shortened.
TEST_F(Upstream, UrlOf4096UnitsIsNotRequested) {
  up.set_default({.body = "ok"});
  const std::string prefix = up.url() + "/";
  const std::string fits = prefix + std::string(4095 - prefix.size(), 'a');
  EXPECT_EQ(quor_http_get_url(fits, 5).status, 200);
  EXPECT_EQ(quor_http_get_url(fits + "a", 5).status, 0);
  // "é" is two bytes but one unit: 4096 bytes that still fit.
  EXPECT_EQ(quor_http_get_url(fits.substr(0, 4094) + "\xc3\xa9", 5).status, 200);
  // The refused URL never reached the server, so only the two that fit are counted.
  EXPECT_EQ(up.requests().size(), 2u);
}

TEST_F(Upstream, EightThreadsAtOnceEachGetTheirOwnReply) {
  for (int i = 0; i < 8; ++i)
    up.on("/p/" + std::to_string(i), {.body = "reply " + std::to_string(i), .delay = std::chrono::milliseconds(200)});
  // Sized before the threads start, so each writes to its own element and the vector never
  // reallocates under them. The results are read only after every join.
  std::vector<QuorHttpReply> replies(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&replies, i] { replies[i] = quor_http_get("/p/" + std::to_string(i), 10); });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(replies[i].status, 200) << i;
    EXPECT_EQ(replies[i].body, "reply " + std::to_string(i));
  }
}

}  // namespace quor::api
