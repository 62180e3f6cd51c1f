// web-api-standin: a stand-in for the API daemon while the web front is tested or
// measured. It answers "/home" with a generated home model, "/api/ping", and serves the
// model's pictures as SVG under "/t/p/<size>/<name>".
//
//   web-api-standin [--port N] [--shelves N] [--cards N] [--password P]
//
// It prints "port N" on its first line once it listens (port 0 picks a free one). With
// --password, "/home" wants the X-Quor-Password header or the quor_pw token cookie.
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/password_token.h"
#include "tests/web/home_fixture.h"

int main(int argc, char** argv) {
  int port = 0;
  HomeFixtureOptions options;
  std::string password;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const char* value = argv[i + 1];
    if (flag == "--port")
      port = std::atoi(value);
    else if (flag == "--shelves")
      options.shelves = std::atoi(value);
    else if (flag == "--cards")
      options.cards = std::atoi(value);
    else if (flag == "--password")
      password = value;
    else {
      std::fprintf(stderr, "unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  httplib::Server server;
  if (!server.bind_to_port("127.0.0.1", port)) port = -1;
  if (port == 0) port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::fprintf(stderr, "cannot listen\n");
    return 1;
  }
  options.image_base = "http://127.0.0.1:" + std::to_string(port);
  const std::string model = make_home_model(options);

  server.Get("/api/ping", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"ok":true,"service":"web-api-standin","version":"1.0.0"})", "application/json; charset=utf-8");
  });
  server.Get("/home", [&](const httplib::Request& req, httplib::Response& res) {
    if (!password.empty()) {
      const bool header_ok = req.get_header_value("X-Quor-Password") == password;
      const std::string cookie = req.get_header_value("Cookie");
      const auto at = cookie.find("quor_pw=");
      const bool cookie_ok =
          at != std::string::npos &&
          quor_password_token_valid(cookie.substr(at + 8, cookie.find(';', at) - at - 8), password, std::time(nullptr));
      if (!header_ok && !cookie_ok) {
        res.status = 401;
        res.set_content(
            R"({"ok":false,"error":"unauthorized","message":"a valid X-Quor-Password header or quor_pw cookie is required"})",
            "application/json; charset=utf-8");
        return;
      }
    }
    res.set_content(model, "application/json; charset=utf-8");
  });
  server.Get(R"(/t/p/([^/]+)/([A-Za-z0-9._-]+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Cache-Control", "max-age=3600");
    res.set_content(fixture_picture_svg(req.matches[2].str(), req.matches[1].str()), "image/svg+xml");
  });
  std::printf("port %d\n", port);
  std::fflush(stdout);
  server.listen_after_bind();
  return 0;
}
