// dravel-demo --chaos: the same catalogue with the records a real catalogue sends, one seed
// always giving the same replies; a failing call fails the first time only.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tests/demo/demo_json.h"
#include "tests/demo/demo_process.h"

namespace quor::test {
namespace {

// Every catalogue call of one title, person and the lists, for comparing replies.
const std::vector<std::string> kCalls = {
    "/api/AAA/GetHomePage?userId=&profileId=0&language=en-US",
    "/api/AAA/GetMovieDetails?ids=tt7100001",
    "/api/AAA/GetMovieDetails?ids=tt7100001,tt7100002,tt7100003",
    "/api/AAA/GetMovieBasics?ids=tt7100001,tt7100002,tt7100003,tt7100004",
    "/api/AAA/GetPeoplePopular?pageIndex=0&pageNumbers=50",
};

// The replies of kCalls, each asked until it is not the one-time failure, with the demo's own
// address (which differs between two demos) left out.
std::vector<std::string> replies(const DemoProcess& demo) {
  std::vector<std::string> out;
  for (const std::string& call : kCalls) {
    HttpResult r = demo.get(call);
    if (r.status == 503) r = demo.get(call);
    EXPECT_EQ(r.status, 200) << call;
    static const std::regex own_address(R"(127\.0\.0\.1:[0-9]+)");
    out.push_back(std::regex_replace(r.body, own_address, "demo"));
  }
  return out;
}

TEST(DemoChaos, OneSeedGivesTheSameRepliesAndAnotherSeedOthers) {
  const DemoProcess plain({"--quiet"});
  const DemoProcess a({"--quiet", "--chaos", "5"}), b({"--quiet", "--chaos", "5"}), c({"--quiet", "--chaos", "6"});
  const auto ra = replies(a);
  EXPECT_EQ(ra, replies(b));
  EXPECT_NE(ra, replies(c));
  EXPECT_NE(ra, replies(plain));
}

TEST(DemoChaos, RecordsCarryWhatRealCataloguesCarry) {
  const DemoProcess demo({"--quiet", "--chaos", "3"});
  // Over a few hundred records every kind of oddity shows up.
  std::string all;
  for (int i = 1; i <= 420; i += 20) {
    std::string ids;
    for (int j = i; j < i + 20 && j <= 420; ++j) ids += (ids.empty() ? "tt" : ",tt") + std::to_string(7100000 + j);
    HttpResult r = demo.get("/api/AAA/GetMovieDetails?ids=" + ids);
    if (r.status == 503) r = demo.get("/api/AAA/GetMovieDetails?ids=" + ids);
    all += r.body;
  }
  for (const char* needle : {"\"N/A\"", "\"\"", ":null", "\"nan\"", "\"inf\"", "\"1e999\"", "\xE6\x9D\xB1", "\xD7\xA9",
                             "\xF0\x9F\x8E\xAC", "\xCC\xB7", "\xFF"})
    EXPECT_NE(all.find(needle), std::string::npos) << needle;

  // One title with 400 cast entries, one playlist of 1,000 titles.
  EXPECT_NE(all.find("\"characterOrRole\":\"Crowd 399\""), std::string::npos);
  const HttpResult home = demo.get("/api/AAA/GetHomePage?userId=&profileId=0&language=en-US");
  EXPECT_NE(home.body.find("Everything at once"), std::string::npos);
}

TEST(DemoChaos, AFailingCallFailsOnceAndIsLogged) {
  const DemoProcess demo({"--quiet", "--chaos", "1"});
  int failed = 0;
  for (int i = 1; i <= 200 && failed == 0; ++i) {
    const std::string call = "/api/AAA/GetMovieBasics?ids=tt" + std::to_string(7100000 + i);
    if (demo.get(call).status != 503) continue;
    ++failed;
    EXPECT_EQ(demo.get(call).status, 200) << call << ": the same call passes the next time";
  }
  ASSERT_EQ(failed, 1) << "a share of the calls fails";
  EXPECT_NE(demo.get("/_demo/log").body.find("\"forced\":true"), std::string::npos);
}

TEST(DemoChaos, TheCommandLineTakesAWholeNumber) {
  const auto [status, out] = run_demo({"--chaos", "x"});
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("--chaos must be a whole number, not 'x'"), std::string::npos) << out;
}

}  // namespace
}  // namespace quor::test
