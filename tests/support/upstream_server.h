// UpstreamServer: an HTTP server inside the test process that stands in for the upstream
// services. It listens on 127.0.0.1 on a free port from construction to destruction,
// answers each request from a script, and logs every request it receives.
//
//   quor::test::UpstreamServer up;
//   ScopedEnv env;
//   env.set("QUOR_DPIMDB_URL", up.url());   // "http://127.0.0.1:<port>" (scoped_env.h)
//
//   up.on("/api/AAA/GetHomePage", {.body = R"({"List":[]})"});  // every call (200, JSON)
//   up.on("/api/Sort/ByIMDb", {.status = 500}, 2);              // the next 2 calls only
//   up.on("/slow", {.body = "{}", .delay = std::chrono::seconds(3)});
//   up.on("/moved", {.status = 302, .headers = {{"Location", "/elsewhere"}}});
//   up.on("/api/x?k=1", {...});        // a key with "?" matches path and query exactly
//   up.on_call("/api/AAA/GetMovieBasics", [](const quor::test::UpstreamRequest& r) {
//     return quor::test::UpstreamAnswer{.body = make_basics(r.query)};
//   });
//   up.set_default({.status = 503});   // for paths without a script (default: 404, "{}")
//
//   ... run the code under test ...
//   EXPECT_EQ(up.count("/api/AAA/GetHomePage"), 1u);
//   auto sent = up.requests();         // method, target, headers and body, in arrival order
//   EXPECT_EQ(sent[0].header("Accept"), "application/json");
//
// Choosing an answer: a key with "?" (whole target) is looked up before the bare path.
// Counted answers (`times` > 0) are used first, in the order they were added, each for its
// number of calls; then the standing answer of the key (`times` 0, replaced by the next
// standing `on` for that key); then the default. Requests are logged on arrival, before
// any delay, so a client that gave up still shows up in the log. Delays end early when the
// server is destroyed. Every HTTP method is answered; HEAD gets the GET answer's head.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor::test {

struct UpstreamAnswer {
  int status = 200;
  std::string body{};
  // Extra reply headers. Content-Type defaults to "application/json".
  std::vector<std::pair<std::string, std::string>> headers{};
  std::chrono::milliseconds delay{0};  // wait this long before answering
};

struct UpstreamRequest {
  std::string method;
  std::string target;  // path and query exactly as received
  std::string path;    // target before "?"
  std::string query;   // target after "?", undecoded ("" without one)
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (any case), "" when absent.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

using UpstreamHandler = std::function<UpstreamAnswer(const UpstreamRequest&)>;

class UpstreamServer {
 public:
  UpstreamServer();  // throws std::runtime_error when it cannot listen
  ~UpstreamServer();
  UpstreamServer(const UpstreamServer&) = delete;
  UpstreamServer& operator=(const UpstreamServer&) = delete;

  int port() const;
  std::string url() const;  // "http://127.0.0.1:<port>", no trailing "/"

  // Scripts `answer` for `key` (a path, or a path with "?query"): for the next `times`
  // calls when `times` > 0, else as the key's standing answer.
  void on(std::string key, UpstreamAnswer answer, int times = 0);
  // The same with an answer computed from the request (called outside the server's lock).
  void on_call(std::string key, UpstreamHandler handler, int times = 0);
  void set_default(UpstreamAnswer answer);
  // Forgets every script (the default included) and the log.
  void reset();

  std::vector<UpstreamRequest> requests() const;
  // Requests whose target (for a key with "?") or path equals `key`.
  std::size_t count(std::string_view key) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quor::test
