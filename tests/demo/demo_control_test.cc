// The control interface under /_demo/: forced answers, latency and the request log.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/demo/demo_json.h"
#include "tests/demo/demo_process.h"

namespace quor::test {
namespace {

const std::string kHome = "/api/AAA/GetHomePage?userId=&profileId=0&language=en-US";

TEST(DemoControl, AForcedStatusAppliesToTheNextCallsOnly) {
  DemoProcess demo({"--quiet"});
  // The rule's path has no "?", so it matches kHome whatever its query string says. times=2 is
  // used up by the first two calls, and the third gets the real answer again.
  ASSERT_EQ(demo.request("POST", "/_demo/fail?path=/api/AAA/GetHomePage&status=503&times=2", "").status, 200);
  const auto first = demo.get(kHome);
  EXPECT_EQ(first.status, 503);
  EXPECT_EQ(demo.get(kHome).status, 503);
  EXPECT_EQ(demo.get(kHome).status, 200);
  EXPECT_EQ(demo.get("/api/AAA/GetMovieBasics?ids=tt7100001").status, 200);  // other paths untouched
}

TEST(DemoControl, AForcedAnswerMatchesAPatternAndMethodAndCarriesItsBody) {
  DemoProcess demo({"--quiet"});
  // The rule can come as JSON as well as in the query string. Its body is itself JSON inside a
  // string, hence the escaped quotes, which are gone again in the forced answer.
  ASSERT_EQ(demo.request("POST", "/_demo/fail",
                         R"({"path":"/api/KeyValue/*","method":"DELETE","status":500,"body":"{\"odd\":true}"})",
                         {{"Content-Type", "application/json"}})
                .status,
            200);
  const auto forced = demo.request("DELETE", "/api/KeyValue/StartsWith?k=SMF_");
  EXPECT_EQ(forced.status, 500);
  EXPECT_EQ(forced.body, R"({"odd":true})");
  EXPECT_EQ(demo.request("DELETE", "/api/KeyValue/StartsWith?k=SMF_").status, 500);  // no count: until cleared
  // Same target, but the rule names DELETE, so a GET passes through.
  EXPECT_EQ(demo.get("/api/KeyValue/StartsWith?k=SMF_").status, 200);
  // A pattern with "?" matches the whole target.
  ASSERT_EQ(
      demo.request("POST", "/_demo/fail", R"({"path":"/api/AAA/GetMovieBasics?ids=tt7100002*","status":502})").status,
      200);
  EXPECT_EQ(demo.get("/api/AAA/GetMovieBasics?ids=tt7100002").status, 502);
  EXPECT_EQ(demo.get("/api/AAA/GetMovieBasics?ids=tt7100001").status, 200);

  // A DELETE without parameters also drops the rule that had no count, which would otherwise go on
  // answering 500.
  ASSERT_EQ(demo.request("DELETE", "/_demo/fail").status, 200);
  EXPECT_EQ(demo.request("DELETE", "/api/KeyValue/StartsWith?k=SMF_").status, 200);
  EXPECT_EQ(demo.request("POST", "/_demo/fail?status=503", "").status, 400);  // no path
}

TEST(DemoControl, LatencyDelaysMatchingRequests) {
  DemoProcess demo({"--quiet"});
  ASSERT_EQ(demo.request("POST", "/_demo/latency?ms=400&path=/api/AAA/GetMovieBasics", "").status, 200);
  // The clock starts before the request is sent, and only a lower bound is checked, so a slow
  // machine cannot fail the test.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(demo.get("/api/AAA/GetMovieBasics?ids=tt7100001").status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
  ASSERT_EQ(demo.request("DELETE", "/_demo/latency").status, 200);
  EXPECT_EQ(demo.request("POST", "/_demo/latency?ms=soon", "").status, 400);
}

TEST(DemoControl, TheRequestLogListsCallsButNotTheControlInterface) {
  DemoProcess demo({"--quiet"});
  demo.get(kHome);
  demo.request("POST", "/api/KeyValue/Set", R"({"Key":"k1","Value":"v"})", {{"Content-Type", "application/json"}});
  // This rule is set now and used up by the GET of /x further down. Being a control call, it must
  // not show in the log, which is why two entries are expected and not three.
  demo.request("POST", "/_demo/fail?path=/x&times=1", "");
  auto log = json_ok(demo.get("/_demo/log"));
  const auto* requests = json::get(log.root(), "requests");
  ASSERT_EQ(requests->Size(), 2u);
  EXPECT_EQ(str((*requests)[0], "method"), "GET");
  EXPECT_EQ(str((*requests)[0], "target"), kHome);
  EXPECT_EQ(json::get((*requests)[0], "status")->GetInt(), 200);
  EXPECT_EQ(str((*requests)[1], "body"), R"({"Key":"k1","Value":"v"})");
  // next is the cursor to hand back as since: the second read then holds just the call made after
  // the first one.
  const auto next = json::get(log.root(), "next")->GetInt64();

  demo.get("/x");  // forced 503, marked as forced
  log = json_ok(demo.get("/_demo/log?since=" + std::to_string(next)));
  // requests pointed into the document that log held before, so it has to be looked up again after
  // log is assigned.
  requests = json::get(log.root(), "requests");
  ASSERT_EQ(requests->Size(), 1u);
  EXPECT_EQ(json::get((*requests)[0], "status")->GetInt(), 503);
  EXPECT_TRUE(json::get((*requests)[0], "forced")->GetBool());

  ASSERT_EQ(demo.request("DELETE", "/_demo/log").status, 200);
  // The temporary document lives until the end of the full expression, so the pointer from
  // json::get() is still valid for Size().
  EXPECT_EQ(json::get(json_ok(demo.get("/_demo/log")).root(), "requests")->Size(), 0u);
}

TEST(DemoControl, ResetForgetsForcedAnswersAndLatency) {
  DemoProcess demo({"--quiet"});
  demo.request("POST", "/_demo/fail?path=*&status=500", "");
  EXPECT_EQ(demo.get(kHome).status, 500);
  EXPECT_EQ(demo.get("/_demo/info").status, 200);  // the control interface is never forced
  ASSERT_EQ(demo.request("POST", "/_demo/reset", "").status, 200);
  EXPECT_EQ(demo.get(kHome).status, 200);
}

}  // namespace
}  // namespace quor::test
