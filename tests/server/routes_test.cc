// What a route sees and what the client gets back, through the real server.
#include <gtest/gtest.h>
#include <httplib.h>

#include "common/version.h"
#include "tests/server/server_process.h"

namespace server_test {
namespace {

// Each test starts its own server over these scripts. dir_ belongs to the fixture and the servers
// are locals of the tests, so a server is gone before its directory is. Tests that need more
// routes write them into root_ themselves.
class RoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Prints the environment it was given, which the tests read back with parse_env_lines to see
    // what the server passed on.
    write_script(root_ / "routes/env", "printf 'Content-Type: text/plain\\r\\n\\r\\n'\nenv\n");
    // Copies input to output as it arrives, so a large body flows both ways at the same time.
    write_script(root_ / "routes/echo", "printf 'Content-Type: application/octet-stream\\r\\n\\r\\n'\nexec cat\n");
    // This script and the ones after it end their header lines with a bare newline, which the
    // server must take as well as CR LF.
    write_script(root_ / "routes/count", "printf 'Content-Type: text/plain\\n\\n'\nwc -c\n");
    write_script(root_ / "routes/ignore", "printf 'Content-Type: text/plain\\n\\nignored'\n");
    write_script(root_ / "routes/index", "printf 'Content-Type: text/plain\\n\\nhome'\n");
    write_script(root_ / "routes/api/deep", "printf 'Content-Type: text/plain\\n\\ndeep'\n");
  }

  // Returns a client for the server's port on loopback. The 20 second read timeout leaves room for
  // slow runs while a server that hangs still fails the test.
  httplib::Client client(const ServerProcess& server) {
    httplib::Client c("127.0.0.1", server.port());
    c.set_read_timeout(20, 0);
    c.set_url_encode(false);  // targets go out exactly as written here
    return c;
  }

  TempDir dir_;
  const std::filesystem::path root_{dir_.path()};
};

TEST_F(RoutesTest, RouteSeesTheRequestAndTheSettingsButNoInjectedIdentity) {
  // X_USER_ID stands in both lists, so it has to be kept from the route whichever way it comes in,
  // while FOO shows that an ordinary setting does get through. The stale QUERY_STRING must give
  // way to the one of the request.
  ServerProcess server({root_ / "routes",
                        {"SERVER_QUERY_STRING=raw", "FOO=bar", "X_USER_ID=from-command-line"},
                        {"HTTP_PROXY=http://proxy.invalid", "X_AUTHENTICATED=1", "X_USER_ID=someone",
                         "X_USER_EMAIL=a@b.c", "QUERY_STRING=stale"}},
                       root_ / "log");
  auto c = client(server);
  // Headers reach a route as HTTP_ plus the name in capitals with dashes turned into underscores.
  // Proxy would thus become HTTP_PROXY, which many programs take as their proxy address, and
  // X-User_Id would become HTTP_X_USER_ID, the same name as a genuine X-User-Id.
  const auto res = c.Get("/env?q=a%20b&x=%2F+y", {{"Proxy", "http://evil.invalid"},
                                                  {"X-Quor-Password", "pw"},
                                                  {"X-Forwarded-Prefix", "/media"},
                                                  {"X-User_Id", "smuggled"},
                                                  {"Cookie", "a=1"}});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const auto env = parse_env_lines(res->body);
  // at() throws on a missing name, which fails the test, so a variable that is not there cannot
  // pass as an empty one.
  EXPECT_EQ(env.at("REQUEST_METHOD"), "GET");
  EXPECT_EQ(env.at("REQUEST_URI"), "/env?q=a%20b&x=%2F+y");
  // With the raw setting the query keeps its escapes: %20, %2F and the plus sign arrive as they
  // were sent, and DVQ_QS_IS_RAW tells the route so.
  EXPECT_EQ(env.at("QUERY_STRING"), "q=a%20b&x=%2F+y");
  EXPECT_EQ(env.at("DVQ_QS_IS_RAW"), "1");
  EXPECT_EQ(env.at("REMOTE_ADDR"), "127.0.0.1");
  EXPECT_EQ(env.at("HTTP_X_QUOR_PASSWORD"), "pw");
  EXPECT_EQ(env.at("HTTP_X_FORWARDED_PREFIX"), "/media");
  EXPECT_EQ(env.at("HTTP_COOKIE"), "a=1");
  // rfind with position 0 tests for a prefix; the port that follows differs from run to run.
  EXPECT_EQ(env.at("HTTP_HOST").rfind("127.0.0.1", 0), 0u);
  EXPECT_EQ(env.at("FOO"), "bar");
  EXPECT_EQ(env.at("SERVER_QUERY_STRING"), "raw");
  EXPECT_FALSE(env.contains("HTTP_PROXY"));
  EXPECT_FALSE(env.contains("HTTP_X_USER_ID"));
  EXPECT_FALSE(env.contains("X_AUTHENTICATED"));
  EXPECT_FALSE(env.contains("X_USER_ID"));
  EXPECT_FALSE(env.contains("X_USER_EMAIL"));
  EXPECT_FALSE(env.contains("CONTENT_LENGTH"));  // no body
}

TEST_F(RoutesTest, QueryIsDecodedWithoutTheRawSetting) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  const auto res = client(server).Get("/env?q=a%20b+c");
  ASSERT_TRUE(res);
  const auto env = parse_env_lines(res->body);
  // Both %20 and the plus sign become a space, so "a%20b+c" reads "a b c". The flag is 0 here, so
  // a route knows that it must not decode a second time.
  EXPECT_EQ(env.at("QUERY_STRING"), "q=a b c");
  EXPECT_EQ(env.at("DVQ_QS_IS_RAW"), "0");
}

TEST_F(RoutesTest, BodyArrivesOnStandardInput) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  auto c = client(server);

  const auto small = c.Post("/env", "a=1&b=2", "application/x-www-form-urlencoded");
  ASSERT_TRUE(small);
  const auto env = parse_env_lines(small->body);
  EXPECT_EQ(env.at("REQUEST_METHOD"), "POST");
  // "a=1&b=2" is seven bytes long.
  EXPECT_EQ(env.at("CONTENT_LENGTH"), "7");
  EXPECT_EQ(env.at("CONTENT_TYPE"), "application/x-www-form-urlencoded");

  // Larger than any pipe buffer in both directions: the server must write and read at once.
  std::string big(3 * 1024 * 1024, 'x');
  // Puts a changing letter at every 4096th byte, such as 'a' at 0, 'o' at 4096 (4096 % 26 = 14)
  // and 'c' at 8192. A lost or doubled block then shows up in the comparison, which a run of equal
  // letters would hide except for its length.
  for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>('a' + i % 26);
  const auto echoed = c.Post("/echo", big, "application/octet-stream");
  ASSERT_TRUE(echoed);
  EXPECT_EQ(echoed->status, 200);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would try to print both 3 MiB strings on a
  // failure.
  EXPECT_TRUE(echoed->body == big);

  // A route that never reads its input still answers.
  const auto ignored = c.Post("/ignore", big, "application/octet-stream");
  ASSERT_TRUE(ignored);
  // The route ends while most of the 3 MiB is still undelivered, so input that nobody takes must
  // not cost the client its answer.
  EXPECT_EQ(ignored->body, "ignored");
}

TEST_F(RoutesTest, BodyUpToTheLimitIsTakenAndLargerGets413) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  auto c = client(server);
  // 8388608 bytes, the largest body the server takes in this setup.
  const std::size_t limit = 8 * 1024 * 1024;

  const auto at_limit = c.Post("/count", std::string(limit, 'b'), "text/plain");
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(at_limit->status, 200);
  // wc prints the count as text; stoul skips blanks before it and stops at the newline after it.
  // The route therefore saw each byte, which the status alone would not show.
  EXPECT_EQ(std::stoul(at_limit->body), limit);

  // Sends only a head that declares 8388609 bytes and no body at all, so the refusal must come
  // from the declared length and not from counting what arrives.
  const auto over = raw_exchange(
      server.port(), "POST /count HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(limit + 1) + "\r\n\r\n");
  EXPECT_EQ(status_of(over), 413);

  // Without a length up front the limit holds too.
  httplib::Client chunked("127.0.0.1", server.port());
  const std::string block(1024 * 1024, 'c');
  const auto res = chunked.Post(
      "/count",
      [&block](std::size_t offset, httplib::DataSink& sink) {
        // The client calls this again and again with the number of bytes sent so far. Nine blocks
        // of 1 MiB go one past the limit of eight; at offset 9437184 the body is declared
        // complete. Since no length is given, the client sends it in chunks.
        if (offset >= 9 * block.size()) {
          sink.done();
          return true;
        }
        return sink.write(block.data(), block.size());
      },
      "text/plain");
  if (res) {
    EXPECT_EQ(res->status, 413);  // the server may also just close the connection
  }
  EXPECT_TRUE(server.wait_for_log("\"POST /count\" 413")) << server.log();
}

// One route script with the answer it should lead to. Only the headers listed are compared, so
// others that the server adds do not matter.
struct AnswerCase {
  const char* name;
  const char* script;
  int status;
  const char* body;
  std::vector<std::pair<std::string, std::string>> headers;

  // GoogleTest finds this by argument lookup and uses it to show a case by name instead of dumping
  // the bytes of the struct.
  friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
};

// Takes the scripts and the client helper from RoutesTest and adds the parameter; SetUp runs again
// for each case.
class AnswerTest : public RoutesTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, StatusHeadersAndBodyPassThrough) {
  const auto& param = GetParam();
  write_script(root_ / "routes/answer", param.script);
  ServerProcess server({root_ / "routes"}, root_ / "log");
  const auto res = client(server).Get("/answer");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, param.status);
  EXPECT_EQ(res->body, param.body);
  // A header that is absent reads as an empty string, so it fails the comparison with the expected
  // value.
  for (const auto& [name, value] : param.headers) {
    EXPECT_EQ(res->get_header_value(name), value) << name;
  }
}

// The cases cover what a route may leave out or get wrong. Without a Status line the answer is
// 200, or 302 if there is a Location. In the last case the route claims a length of 999, but the
// client must see 5, the size of "short". The function at the end turns each name into part of the
// test's name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerTest,
    ::testing::Values(
        AnswerCase{"Crlf",
                   "printf 'Status: 418 Teapot\\r\\nContent-Type: text/x-tea\\r\\nX-One: 1\\r\\n\\r\\nbrew'\n",
                   418,
                   "brew",
                   {{"Content-Type", "text/x-tea"}, {"X-One", "1"}}},
        AnswerCase{
            "BareNewlines", "printf 'Status: 201\\nX-Two: 2\\n\\ncreated\\n'\n", 201, "created\n", {{"X-Two", "2"}}},
        AnswerCase{"NoStatusIs200", "printf 'Content-Type: text/plain\\r\\n\\r\\nok'\n", 200, "ok", {}},
        AnswerCase{"LocationIs302",
                   "printf 'Location: /login\\r\\nContent-Type: text/html; charset=utf-8\\r\\n\\r\\n'\n",
                   302,
                   "",
                   {{"Location", "/login"}}},
        AnswerCase{"RouteErrorStatusKeepsItsBody",
                   "printf 'Status: 404\\r\\nContent-Type: application/json\\r\\n\\r\\n{}'\n",
                   404,
                   "{}",
                   {}},
        AnswerCase{"ServerOwnsTheFraming",
                   "printf 'Content-Length: 999\\r\\nConnection: close\\r\\n\\r\\nshort'\n",
                   200,
                   "short",
                   {{"Content-Length", "5"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutesTest, PathsSelectRoutesAndMissingOnesGetFallbackOr404) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  auto c = client(server);
  EXPECT_EQ(c.Get("/")->body, "home");
  EXPECT_EQ(c.Get("/api/deep")->body, "deep");
  // The directory api exists but has no such route; that gives the same 404 as an unknown name at
  // the top.
  EXPECT_EQ(c.Get("/api/nothing")->status, 404);
  EXPECT_EQ(c.Get("/missing?x=1")->status, 404);

  // Written while the server is already running, so the server has to look for it at the time of a
  // request; a list made at the start would miss it. It prints REQUEST_URI to show that the
  // fallback still sees the original path and query.
  write_script(root_ / "routes/_fallback",
               "printf 'Status: 404\\r\\nContent-Type: text/plain\\r\\n\\r\\nfallback %s' \"$REQUEST_URI\"\n");
  const auto res = c.Get("/missing?x=1");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  EXPECT_EQ(res->body, "fallback /missing?x=1");
  // An existing route keeps priority over the fallback.
  EXPECT_EQ(c.Get("/api/deep")->body, "deep");
}

TEST_F(RoutesTest, RoutePrefixIsStrippedFromThePath) {
  // With this prefix "/app" alone stands for "/" and reaches index, and "/app/api/deep" reaches
  // api/deep. A path without the prefix is refused even though a route of that name exists.
  ServerProcess server({root_ / "routes", {"SERVER_ROUTE_PREFIX=/app"}}, root_ / "log");
  auto c = client(server);
  EXPECT_EQ(c.Get("/app")->body, "home");
  EXPECT_EQ(c.Get("/app/api/deep")->body, "deep");
  EXPECT_EQ(c.Get("/api/deep")->status, 404);
}

TEST_F(RoutesTest, EveryRequestIsLoggedOnOneLine) {
  ServerProcess server({root_ / "routes"}, root_ / "log");
  auto c = client(server);
  c.Get("/api/deep?a=1");
  c.Get("/missing");
  // After the status comes the size of the body, 4 for "deep". The test waits for the line because
  // it may be written after the client has its answer.
  EXPECT_TRUE(server.wait_for_log(" 127.0.0.1 \"GET /api/deep?a=1\" 200 4 ")) << server.log();
  EXPECT_TRUE(server.wait_for_log(" 127.0.0.1 \"GET /missing\" 404 ")) << server.log();
}

// Each request has an id: the client gets it as X-Request-Id, the route as REQUEST_ID, and
// the access log line carries it with how the route ended. A route that fails is logged on
// standard error with its reason; the query's secrets never reach the log.
TEST_F(RoutesTest, RequestIdsAndRouteEndsAreLogged) {
  write_script(root_ / "routes/id", "printf 'Content-Type: text/plain\\r\\n\\r\\n%s' \"$REQUEST_ID\"\n");
  write_script(root_ / "routes/crash", "exit 3\n");
  write_script(root_ / "routes/killed", "kill -KILL $$\n");
  // Has no blank line and so no end of the head: the script exits with 0, yet its output cannot be
  // used.
  write_script(root_ / "routes/headless", "printf 'no head at all'\n");
  ServerProcess server({root_ / "routes"}, root_ / "log");
  auto c = client(server);
  // The names to hide are matched whatever their case, as Token shows; q is harmless and must stay
  // readable in the log.
  const auto res = c.Get("/id?q=film&password=hunter2&Token=abc&key=k1");
  ASSERT_TRUE(res);
  const std::string id = res->get_header_value("X-Request-Id");
  ASSERT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  // The route printed REQUEST_ID as its body, so route and client have been given the same id.
  EXPECT_EQ(res->body, id);
  // The 16 is the body's size, which is the length of the id.
  EXPECT_TRUE(server.wait_for_log(" 127.0.0.1 \"GET /id?q=film&password=***&Token=***&key=***\" 200 16 "))
      << server.log();
  EXPECT_TRUE(server.wait_for_log("ms id=" + id + " exit:0\n")) << server.log();
  // Checked after the line of this request has been seen in the log; earlier, the absence would
  // prove nothing.
  EXPECT_EQ(server.log().find("hunter2"), std::string::npos);

  // A failing route's path, the end noted in the access log, and the reason given on standard
  // error.
  struct row {
    const char* path;
    const char* end;
    const char* why;
  };
  const row rows[] = {
      {"/crash", "exit:3", "route crash exited with code 3; answered 502"},
      {"/killed", "signal:9", "route killed was killed by signal 9 (SIGKILL); answered 502"},
      {"/headless", "exit:0", "route headless wrote no valid answer head; answered 502"},
  };
  for (const auto& r : rows) {
    const auto failed = c.Get(r.path);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 502);
    const std::string failed_id = failed->get_header_value("X-Request-Id");
    EXPECT_NE(failed_id, id);
    EXPECT_TRUE(server.wait_for_log("\"GET " + std::string(r.path) + "\" 502 ")) << server.log();
    // The id from the answer's header must be in both records, which lets a failure that a client
    // reports be found in the log.
    EXPECT_TRUE(server.wait_for_log(" id=" + failed_id + " " + r.end + "\n")) << server.log();
    EXPECT_TRUE(server.wait_for_log("dravel-server: request " + failed_id + ": " + r.why + "\n")) << server.log();
  }
  // No route ran: no end to tell.
  const auto missing = c.Get("/missing");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(server.wait_for_log(" id=" + missing->get_header_value("X-Request-Id") + " -\n")) << server.log();
}

// SERVER_ACCESS_LOG=json writes one JSON object a line; SERVER_ACCESS_LOG_HEALTH=off leaves
// the answered health checks out.
TEST_F(RoutesTest, TheAccessLogCanBeJsonWithoutHealthChecks) {
  write_script(root_ / "routes/healthz", "printf 'Content-Type: text/plain\\r\\n\\r\\nok'\n");
  ServerProcess server({root_ / "routes", {"SERVER_ACCESS_LOG=json", "SERVER_ACCESS_LOG_HEALTH=off"}}, root_ / "log");
  auto c = client(server);
  ASSERT_EQ(c.Get("/healthz")->status, 200);
  // %22 is an encoded quote inside a value to be hidden, while %C3%A9 must come through in its
  // encoded form.
  const auto res = c.Get("/api/deep?token=t%22&q=%C3%A9");
  ASSERT_TRUE(res);
  const std::string id = res->get_header_value("X-Request-Id");
  EXPECT_TRUE(server.wait_for_log("{\"time\":\"")) << server.log();
  // Compared as text, so the order of the keys counts as well. The search stops at "ms" because
  // the duration varies; the next check picks up the end of the object.
  EXPECT_TRUE(
      server.wait_for_log("\",\"id\":\"" + id +
                          "\",\"client\":\"127.0.0.1\",\"method\":\"GET\",\"path\":\"/api/deep?token=***&q=%C3%A9\","
                          "\"status\":200,\"bytes\":4,\"ms\":"))
      << server.log();
  EXPECT_TRUE(server.wait_for_log(",\"route\":\"exit:0\"}\n")) << server.log();
  // The health check was made first, so its line would be expected ahead of the one just waited
  // for.
  EXPECT_EQ(server.log().find("healthz"), std::string::npos) << server.log();
}

// Runs the built api routes instead of scripts written here, with the loopback address as the only
// one on the whitelist. The temporary directory holds nothing but the log.
TEST(PingRoute, AnswersThroughTheServer) {
  TempDir dir;
  ServerProcess server({std::string(QUOR_BIN_DIR) + "/api",
                        {"SERVER_ROUTE_PREFIX=/", "SERVER_SCRIPT_TIMEOUT=300", "SERVER_QUERY_STRING=raw",
                         "SERVER_IP_WHITELIST=127.0.0.1"}},
                       dir / "log");
  httplib::Client c("127.0.0.1", server.port());
  const auto res = c.Get("/api/ping");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
  // Only the start of the body is compared, as the time after it changes with each run.
  EXPECT_EQ(
      res->body.rfind("{\"ok\":true,\"service\":\"dravel-quor-api\",\"version\":\"" QUOR_VERSION "\",\"time\":\"", 0),
      0u)
      << res->body;
}

}  // namespace
}  // namespace server_test
