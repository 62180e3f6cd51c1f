// GET /metrics through the real server: counts what was served, in a text that Prometheus's
// own checker takes, and only for a monitor on this machine that no proxy speaks for.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "common/version.h"
#include "tests/server/server_process.h"

namespace server_test {
namespace {

// Each test gets a fresh temporary directory with five small routes and starts its own server on
// it, so the counters begin at zero and exact totals can be checked. Three of the routes answer,
// crash ends with an exit code and killed ends itself by a signal.
class MetricsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_script(root_ / "routes/index", "printf 'Content-Type: text/plain\\r\\n\\r\\nhome'\n");
    write_script(root_ / "routes/missing", "printf 'Status: 404\\r\\nContent-Type: text/plain\\r\\n\\r\\nno'\n");
    // 200 rows of ten characters make 2000 bytes of repeated text, which gives the gzip request
    // something to compress.
    write_script(root_ / "routes/page",
                 "printf 'Content-Type: text/html\\r\\n\\r\\n'\ni=0\nwhile [ $i -lt 200 ]; do printf '<p>row</p>'; "
                 "i=$((i+1)); done\n");
    write_script(root_ / "routes/crash", "exit 3\n");
    write_script(root_ / "routes/killed", "kill -KILL $$\n");
  }

  TempDir dir_;
  // Built from dir_, so it has to stay declared after it: members are initialised in the order of
  // declaration.
  const std::filesystem::path root_{dir_.path()};
};

// Looks for a whole line. The newline after it keeps a count of 2 from matching 20, and the one
// before it keeps a longer name from matching by its tail. The very first line of a text is not
// found, as no newline comes before it.
bool has_line(const std::string& text, const std::string& line) {
  return text.find("\n" + line + "\n") != std::string::npos;
}

TEST_F(MetricsTest, CountsRequestsAndPassesPromtool) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  httplib::Client c("127.0.0.1", server.port());
  c.set_read_timeout(20, 0);
  ASSERT_EQ(c.Get("/")->status, 200);
  ASSERT_EQ(c.Get("/")->status, 200);
  ASSERT_EQ(c.Get("/missing")->status, 404);
  ASSERT_EQ(c.Get("/nothing-here")->status, 404);
  ASSERT_EQ(c.Get("/page", {{"Accept-Encoding", "gzip"}})->status, 200);
  // Runs no route, like /nothing-here above, so both are counted under route "(none)": one 404 and
  // one 400 give the 2 in the 4xx class.
  ASSERT_EQ(c.Get("/a/../b")->status, 400);
  ASSERT_EQ(c.Get("/crash")->status, 502);
  ASSERT_EQ(c.Get("/killed")->status, 502);

  // A request is counted once its answer is on its way, so a scrape right after the answer
  // may come before the count: scrape until the last request is in (or a while has passed).
  const std::string last_counted = "dravel_server_requests_total{route=\"(none)\",class=\"4xx\"} 2";
  // A scrape that fails leaves res empty, which ends the loop and fails the assertion after it.
  httplib::Result res = c.Get("/metrics");
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       res && !has_line(res->body, last_counted) && std::chrono::steady_clock::now() < until;)
    res = c.Get("/metrics");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
  const std::string& text = res->body;
  // The path "/" is counted under the name of the route that served it, index, and its two 200
  // answers under their class.
  EXPECT_TRUE(has_line(text, "dravel_server_requests_total{route=\"index\",class=\"2xx\"} 2")) << text;
  EXPECT_TRUE(has_line(text, "dravel_server_requests_total{route=\"missing\",class=\"4xx\"} 1")) << text;
  EXPECT_TRUE(has_line(text, last_counted)) << text;
  EXPECT_TRUE(has_line(text, "dravel_server_route_duration_seconds_count{route=\"index\"} 2")) << text;
  EXPECT_TRUE(has_line(text, "dravel_server_route_slots 32")) << text;
  EXPECT_TRUE(has_line(text, "dravel_quor_build_info{version=\"" QUOR_VERSION "\"} 1")) << text;
  // Six route runs: four answered, one exited 3, one killed.
  EXPECT_TRUE(has_line(text, "dravel_server_route_exits_total{reason=\"answered\"} 4")) << text;
  EXPECT_TRUE(has_line(text, "dravel_server_route_exits_total{reason=\"exit_code\"} 1")) << text;
  EXPECT_TRUE(has_line(text, "dravel_server_route_exits_total{reason=\"signal\"} 1")) << text;
  // A reason that has not occurred is still listed, with 0.
  EXPECT_TRUE(has_line(text, "dravel_server_route_exits_total{reason=\"slot_wait\"} 0")) << text;
  // Failed runs waited for a slot too, so this is 4 + 1 + 1. Histogram buckets are cumulative, so
  // the +Inf bucket must equal the count.
  EXPECT_TRUE(has_line(text, "dravel_server_route_slot_wait_seconds_count 6")) << text;
  EXPECT_TRUE(has_line(text, "dravel_server_route_slot_wait_seconds_bucket{le=\"+Inf\"} 6")) << text;
  EXPECT_TRUE(has_line(text, "dravel_server_route_slots_in_use 0")) << text;
  // At least this request's own connection (others may still be closing).
  const auto open_at = text.find("\ndravel_server_open_connections ");
  ASSERT_NE(open_at, std::string::npos) << text;
  // 32 is the length of the text searched for, with its leading newline and trailing space; atoi
  // then reads the number up to the end of the line.
  EXPECT_GE(std::atoi(text.c_str() + open_at + 32), 1) << text;
  EXPECT_NE(text.find("dravel_server_response_bytes_total{encoding=\"gzip\"} "), std::string::npos) << text;
  EXPECT_NE(text.find("dravel_server_response_bytes_total{encoding=\"identity\"} "), std::string::npos) << text;

  const auto file = root_ / "metrics.txt";
  // The unnamed stream is closed at the end of this statement, so the whole text is on disk before
  // promtool reads it.
  std::ofstream(file) << text;
  const std::string check =
      "promtool check metrics < '" + file.string() + "' > '" + (root_ / "promtool.out").string() + "' 2>&1";
  // Needs promtool on the PATH: the shell returns 127 without it, which fails the test too.
  EXPECT_EQ(std::system(check.c_str()), 0) << read_file(root_ / "promtool.out");
}

TEST_F(MetricsTest, RefusalsAreCountedByReason) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  httplib::Client c("127.0.0.1", server.port());
  // Two lengths: framing that a proxy and the server could read differently.
  const auto framed = c.Post("/", {{"Content-Length", "1"}, {"Content-Length", "2"}}, "x", "text/plain");
  ASSERT_TRUE(framed);
  EXPECT_EQ(framed->status, 400);
  // A second client means a new connection, so the scrape does not depend on what became of the
  // refused one.
  httplib::Client again("127.0.0.1", server.port());
  const auto res = again.Get("/metrics");
  ASSERT_TRUE(res);
  EXPECT_TRUE(has_line(res->body, "dravel_server_refusals_total{reason=\"bad_framing\"} 1")) << res->body;
  EXPECT_TRUE(has_line(res->body, "dravel_server_refusals_total{reason=\"slots_full\"} 0")) << res->body;
}

TEST_F(MetricsTest, AProxiedRequestGetsTheRoutesNotTheMetrics) {
  // The body "page" tells an answer from this route apart from the metrics text and from a plain
  // 404.
  write_script(root_ / "routes/_fallback", "printf 'Status: 404\\r\\nContent-Type: text/plain\\r\\n\\r\\npage'\n");
  ServerProcess server({root_ / "routes"}, root_ / "log");
  httplib::Client c("127.0.0.1", server.port());
  // Each header is sent alone, so every one of the four must be enough by itself to keep the
  // metrics back.
  for (const char* header : {"X-Forwarded-For", "Forwarded", "X-Forwarded-Prefix", "Via"}) {
    const auto res = c.Get("/metrics", {{header, "for=203.0.113.9"}});
    ASSERT_TRUE(res) << header;
    EXPECT_EQ(res->status, 404) << header;
    EXPECT_EQ(res->body, "page") << header;
  }
}

}  // namespace
}  // namespace server_test
