/*
 * Tests the web's HTTP client in two layers. The first three tests hand fixed text to the
 * functions that split a base address, build a request and parse an answer, with no network. The
 * fixture's tests run whole exchanges against an httplib server on its own thread, reached through
 * the port chosen in SetUp. What the server's handlers see comes back through the answer or
 * through seen_cookie_.
 */
#include "web/core/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "common/password_token.h"
#include "common/version.h"
#include "tests/support/web_env.h"
#include "web/core/api_client.h"

namespace quor::web {

TEST(WebHttpClient, BaseAddresses) {
  const auto plain = loopback_parse_base("http://127.0.0.1:8153");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->host, "127.0.0.1");
  EXPECT_EQ(plain->port, 8153);
  // Parsing drops the path and query, falls back to port 80 and accepts a host name; names are
  // refused later, in quor_http_do.
  const auto no_port = loopback_parse_base("http://api.local/ignored/path?q");
  ASSERT_TRUE(no_port);
  EXPECT_EQ(no_port->host, "api.local");
  EXPECT_EQ(no_port->port, 80);
  for (const char* bad : {"https://127.0.0.1:8153", "http://h:0", "http://h:65536", "http://h:", "http://:80",
                          "http://h:8x", "ftp://h", "http://"})
    EXPECT_FALSE(loopback_parse_base(bad)) << bad;
}

TEST(WebHttpClient, RequestText) {
  const LoopbackTarget t{"127.0.0.1", 8153};
  // An empty method becomes GET, the path goes out with its percent escapes untouched, and without
  // a body there is no Content-Length line.
  EXPECT_EQ(quor_http_request_text("", "/home?cap=12&x=%2F", t, {"Cookie: quor_pw=t"}, std::nullopt),
            "GET /home?cap=12&x=%2F HTTP/1.0\r\nHost: 127.0.0.1:8153\r\nConnection: close\r\n"
            "User-Agent: dravel-quor-web/" QUOR_VERSION "\r\nAccept: application/json\r\nCookie: quor_pw=t\r\n\r\n");
  const std::string post = quor_http_request_text("POST", "/progress", t, {}, std::string_view("{\"a\":1234}"));
  EXPECT_TRUE(post.ends_with("Content-Length: 10\r\n\r\n{\"a\":1234}")) << post;
}

TEST(WebHttpClient, AnswerParsing) {
  // The first blank line ends the head; a later one belongs to the body and must survive.
  const auto crlf = quor_http_parse("HTTP/1.0 404 Not Found\r\nX: y\r\n\r\nbody\r\n\r\nmore");
  ASSERT_TRUE(crlf);
  EXPECT_EQ(crlf->status, 404);
  EXPECT_EQ(crlf->body, "body\r\n\r\nmore");
  const auto lf = quor_http_parse("HTTP/1.1 200 OK\nA: b\n\n{}");
  ASSERT_TRUE(lf);
  EXPECT_EQ(lf->body, "{}");
  EXPECT_FALSE(quor_http_parse("HTTP/1.0 200"));
  EXPECT_FALSE(quor_http_parse("HTTP/1.0 000 Zero\r\n\r\n"));
  EXPECT_FALSE(quor_http_parse("SMTP/1.0 200 OK\r\n\r\n"));
  // The status line and the closing blank line are well formed here, so the answer fails for its
  // 70000-byte header alone.
  EXPECT_FALSE(quor_http_parse("HTTP/1.0 200 OK\r\n" + std::string(70000, 'h') + "\r\n\r\nlate"));
}

// A real exchange: an HTTP/1.1 server on a free loopback port.
class WebHttpExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/home", [this](const httplib::Request& req, httplib::Response& res) {
      seen_cookie_ = req.get_header_value("Cookie");
      res.set_content("{\"ok\":true}", "application/json");
    });
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 201;
      res.set_content(req.body, "application/json");
    });
    // Binding before the thread starts means port_ is known when base() is first called; the wait
    // after it holds the test until the server loop runs.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  void TearDown() override {
    // listen_after_bind returns only once the server is stopped, so joining first would hang.
    server_.stop();
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::string seen_cookie_;
};

TEST_F(WebHttpExchange, GetAndPostThroughTheApiClient) {
  WebEnv env;
  env.set("QUOR_API_URL", base()).set("QUOR_AUTH", "password").set("QUOR_PASSWORD", "pw");
  const std::string token = quor_password_token("pw");
  env.set("HTTP_X_QUOR_PASSWORD", "pw").set("HTTP_COOKIE", "quor_pw=" + token);
  quor_api_result result;
  ASSERT_TRUE(quor_api_get_full("/home", result));
  EXPECT_EQ(result.status, 200);
  ASSERT_TRUE(result.doc);
  EXPECT_TRUE(result.doc->root()["ok"].GetBool());
  // The handler stored the cookie before it answered, so it is set once the call has returned.
  EXPECT_EQ(seen_cookie_, "quor_pw=" + token);

  std::optional<quor::json::Doc> doc;
  // The 201 shows that the API's own status is handed back, not a plain success value.
  EXPECT_EQ(quor_api_post("/echo", std::string_view("{\"n\":5}"), &doc), 201);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->root()["n"].GetInt(), 5);
  // A path with no handler is still an answered call, so its 404 comes through even with no
  // document asked for.
  EXPECT_EQ(quor_api_get("/missing", nullptr), 404);
}

TEST_F(WebHttpExchange, TheApiIsReachedByItsAddressOrLocalhost) {
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    quor_http_resp resp;
    EXPECT_TRUE(quor_http_do("http://" + host + ":" + std::to_string(port_), "GET", "/home", {}, std::nullopt, 2, resp))
        << host;
    EXPECT_EQ(resp.status, 200) << host;
  }
  quor_http_resp resp;
  EXPECT_FALSE(quor_http_do("http://[::1]:" + std::to_string(port_), "GET", "/home", {}, std::nullopt, 2, resp))
      << "nothing listens on the IPv6 loopback";
  EXPECT_FALSE(quor_http_do("http://api.example:" + std::to_string(port_), "GET", "/home", {}, std::nullopt, 2, resp))
      << "a name is not looked up";
}

TEST_F(WebHttpExchange, TransportFailures) {
  WebEnv env;
  quor_http_resp resp;
  // The server is listening on this port, so it is the https scheme that makes the call fail.
  EXPECT_FALSE(quor_http_do("https://127.0.0.1:" + std::to_string(port_), "GET", "/home", {}, std::nullopt, 2, resp));
  env.set("QUOR_API_URL", "");
  EXPECT_FALSE(quor_http_do("", "GET", "/home", {}, std::nullopt, 2, resp)) << "an empty API address is no address";
  server_.stop();
  thread_.join();
  // TearDown joins thread_ again, and joining a thread that was already joined throws, so an empty
  // one takes its place.
  thread_ = std::thread([] {});
  EXPECT_FALSE(quor_http_do(base(), "GET", "/home", {}, std::nullopt, 2, resp));
  EXPECT_EQ(resp.status, 0);
}

}  // namespace quor::web
