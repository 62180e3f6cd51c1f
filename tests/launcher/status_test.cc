// dravel-quor status against ports where something answers, answers 500, or nothing listens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/launcher/quor_process.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/upstream_server.h"

namespace {

using namespace quor::test;

// The fixture only names a data directory inside its temporary one and does not create it, so a
// test that needs a stored identity must make the directory first.
class Status : public ::testing::Test {
 protected:
  QuorResult status(std::vector<std::string> args) const {
    return run_quor({.args = std::move(args), .env = {"QUOR_DATA_DIR=" + dir_ / "data"}});
  }
  static std::string line(const char* format, int port, const char* state) {
    char text[128];
    std::snprintf(text, sizeof text, format, port, state);
    return text;
  }
  TempDir dir_{"launcher-status"};
};

TEST_F(Status, NothingListeningIsDownAndExitsOne) {
  const int api = free_port(), web = free_port();
  // Here an option comes before the subcommand and another after it; the other tests put them all
  // after it.
  const auto r = status({"--api-port", std::to_string(api), "status", "-p", std::to_string(web)});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, line("api  127.0.0.1:%-5d %s\n", api, "DOWN") + line("web  0.0.0.0:%-5d   %s\n", web, "DOWN") +
                       "identity: (none -- run 'dravel-quor login')\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Status, AnyHttpStatusCountsAsUp) {
  UpstreamServer api, web;
  api.set_default({.status = 500, .body = "{}"});
  web.set_default({.status = 200, .body = "<html></html>"});
  std::filesystem::create_directories(dir_ / "data");
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the launcher runs. Of the two fields, the expected output shows the user id and not the
  // address.
  std::ofstream(dir_ / "data/identity.json") << R"({"userId":"U-9","email":"x@y"})";

  const auto r = status({"status", "--api-port", std::to_string(api.port()), "--port", std::to_string(web.port())});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, line("api  127.0.0.1:%-5d %s   (HTTP 500)\n", api.port(), "up") +
                       line("web  0.0.0.0:%-5d   %s   (HTTP 200)\n", web.port(), "up") + "identity: U-9\n" +
                       "\nOpen in browser: http://localhost:" + std::to_string(web.port()) + "\n");
  // The size is asserted first because indexing an empty list would be undefined. Exactly one
  // request also shows that a 500 does not lead to a second try.
  ASSERT_EQ(api.requests().size(), 1u);
  EXPECT_EQ(api.requests()[0].method, "GET");
  EXPECT_EQ(api.requests()[0].target, "/api/ping");
  ASSERT_EQ(web.requests().size(), 1u);
  EXPECT_EQ(web.requests()[0].target, "/");
}

TEST_F(Status, OneDaemonDownExitsOne) {
  UpstreamServer api;
  api.set_default({.body = "{}"});
  const int web = free_port();
  const auto r = status({"status", "--api-port", std::to_string(api.port()), "-p", std::to_string(web)});
  EXPECT_EQ(r.exit_code, 1);
  // The whole output is compared, so this also checks that no browser hint is printed while the
  // web port is down.
  EXPECT_EQ(r.out, line("api  127.0.0.1:%-5d %s   (HTTP 200)\n", api.port(), "up") +
                       line("web  0.0.0.0:%-5d   %s\n", web, "DOWN") + "identity: (none -- run 'dravel-quor login')\n");
}

}  // namespace
