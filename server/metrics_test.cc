// The metrics text: counts land under the right labels, the histogram is cumulative, and
// label values are escaped.
#include "server/metrics.h"

#include <gtest/gtest.h>

namespace {

// The line feeds on both sides force a whole-line match, so an expected count of 1 is not
// satisfied by 12. The very first line of a text could not match, but that one is a HELP line.
bool has_line(const std::string& text, const std::string& line) {
  return text.find("\n" + line + "\n") != std::string::npos;
}

TEST(ServerMetrics, CountsRequestsByRouteAndStatusClassAndBytesByCoding) {
  // A local instance starts from zero and shares nothing with the one from instance().
  ServerMetrics m;
  m.count_request("title", 200, "br", 100);
  // Shares the 2xx class with the 200 above, hence the 2 expected below. Its empty coding adds 0
  // bytes to "identity", which the last request then brings to 12.
  m.count_request("title", 204, "", 0);
  m.count_request("title", 404, "gzip", 30);
  m.count_request("", 400, "", 12);
  const auto text = m.text();
  EXPECT_TRUE(has_line(text, "dravel_server_requests_total{route=\"title\",class=\"2xx\"} 2")) << text;
  EXPECT_TRUE(has_line(text, "dravel_server_requests_total{route=\"title\",class=\"4xx\"} 1")) << text;
  EXPECT_TRUE(has_line(text, "dravel_server_requests_total{route=\"(none)\",class=\"4xx\"} 1")) << text;
  EXPECT_TRUE(has_line(text, "dravel_server_response_bytes_total{encoding=\"br\"} 100")) << text;
  EXPECT_TRUE(has_line(text, "dravel_server_response_bytes_total{encoding=\"identity\"} 12")) << text;
}

TEST(ServerMetrics, RouteTimesFormACumulativeHistogram) {
  ServerMetrics m;
  using std::chrono::milliseconds;
  // The three times fall in the first bucket, in a middle one and past the end. The 0.025 line
  // must repeat the 1 from 0.005, which shows that totals carry over buckets without a run of
  // their own.
  m.observe_route_time("index", milliseconds(3));
  m.observe_route_time("index", milliseconds(40));
  m.observe_route_time("index", std::chrono::seconds(100));  // past the last bound
  const auto text = m.text();
  EXPECT_TRUE(has_line(text, "dravel_server_route_duration_seconds_bucket{route=\"index\",le=\"0.005\"} 1")) << text;
  EXPECT_TRUE(has_line(text, "dravel_server_route_duration_seconds_bucket{route=\"index\",le=\"0.025\"} 1")) << text;
  EXPECT_TRUE(has_line(text, "dravel_server_route_duration_seconds_bucket{route=\"index\",le=\"0.05\"} 2")) << text;
  // The 100 s run must be missing here and appear only in +Inf and the count.
  EXPECT_TRUE(has_line(text, "dravel_server_route_duration_seconds_bucket{route=\"index\",le=\"60\"} 2")) << text;
  EXPECT_TRUE(has_line(text, "dravel_server_route_duration_seconds_bucket{route=\"index\",le=\"+Inf\"} 3")) << text;
  EXPECT_TRUE(has_line(text, "dravel_server_route_duration_seconds_count{route=\"index\"} 3")) << text;
}

TEST(ServerMetrics, RefusalsByReason) {
  struct row {
    int status;
    const char* reason;
  };
  const row rows[] = {{400, "bad_framing"}, {403, "not_allowed"}, {408, "timeout"},
                      {413, "too_large"},   {431, "too_large"},   {503, "connections_full"}};
  for (const auto& r : rows) {
    // A fresh instance per row keeps the expected count at 1, although 413 and 431 share a reason.
    ServerMetrics m;
    m.refused_with_status(r.status);
    EXPECT_TRUE(has_line(m.text(), std::string("dravel_server_refusals_total{reason=\"") + r.reason + "\"} 1"))
        << r.status;
  }
  ServerMetrics m;
  // These two reasons have no status of their own, so they are reported directly.
  m.refused(Refusal::SlotsFull);
  m.refused(Refusal::PeerCap);
  m.refused(Refusal::PeerCap);
  EXPECT_TRUE(has_line(m.text(), "dravel_server_refusals_total{reason=\"slots_full\"} 1"));
  EXPECT_TRUE(has_line(m.text(), "dravel_server_refusals_total{reason=\"peer_cap\"} 2"));
}

// Seven characters become twelve: three gain a backslash escape and two quotes enclose the whole.
TEST(ServerMetrics, LabelValuesAreEscaped) { EXPECT_EQ(metrics_label("a\"b\\c\nd"), "\"a\\\"b\\\\c\\nd\""); }

}  // namespace
