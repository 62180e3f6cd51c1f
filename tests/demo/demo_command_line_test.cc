// The command line: usage errors, help, the listening line and the access log.
#include <gtest/gtest.h>

#include "tests/demo/demo_process.h"

namespace quor::test {
namespace {

TEST(DemoCommandLine, BadArgumentsAreRefusedWithExitCode2) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--port"}, "--port needs a value"},
      {{"--port", "70000"}, "--port must be a number from 0 to 65535"},
      {{"--port", "12x"}, "--port must be a number from 0 to 65535"},
      {{"--seed", "-1"}, "--seed must be a whole number"},
      {{"--public-url", "ftp://x"}, "--public-url must be an http:// or https:// address"},
      {{"--user", "nobody"}, "--user must be an e-mail address"},
      {{"--scale", "0"}, "--scale must be a number from 1 to 100"},
      {{"--scale", "101"}, "--scale must be a number from 1 to 100"},
  };
  for (const Case& c : cases) {
    // run_demo() returns once the demo has closed its output and exited. Had an argument been
    // accepted, the demo would keep running until the 10 s limit and the code would be 137 (128 +
    // SIGKILL's 9), not 2.
    const auto [code, output] = run_demo(c.args);
    EXPECT_EQ(code, 2) << c.args[0];
    EXPECT_NE(output.find("dravel-demo: " + c.message), std::string::npos) << output;
    EXPECT_NE(output.find("Usage: dravel-demo"), std::string::npos);
  }
}

TEST(DemoCommandLine, HelpPrintsTheUsage) {
  const auto [code, output] = run_demo({"--help"});
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(output.starts_with("Usage: dravel-demo"));
}

TEST(DemoCommandLine, PrintUserIdTellsTheAccountsIdWithoutListening) {
  DemoProcess demo({"--quiet", "--user", "owner@home.test"});
  const std::string listening = demo.output();
  const auto [code, output] = run_demo({"--user", "owner@home.test", "--print-user-id"});
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(output.ends_with("\n")) << output;
  // The ASSERT above proves that the output ends in a newline, so size() - 1 cannot wrap round on
  // an empty string.
  const std::string id = output.substr(0, output.size() - 1);
  EXPECT_NE(listening.find(", user id " + id + ")"), std::string::npos) << listening;
  EXPECT_NE(run_demo({"--print-user-id"}).second, output);  // another account, another id
}

TEST(DemoCommandLine, ItSaysWhereItListensLogsEachRequestAndStopsOnSigterm) {
  DemoProcess demo;
  EXPECT_NE(demo.output().find("listening on http://127.0.0.1:" + std::to_string(demo.port())), std::string::npos);
  demo.get("/api/AAA/GetMovieBasics?ids=tt7100001");
  // Exit code 0 means that the demo handled SIGTERM and ended by itself; dying of the signal would
  // give 143 (128 + 15). stop() also joins the reader thread, so the log searched next is
  // complete.
  EXPECT_EQ(demo.stop(), 0);
  EXPECT_NE(demo.output().find("\"GET /api/AAA/GetMovieBasics?ids=tt7100001\" 200"), std::string::npos)
      << demo.output();
}

TEST(DemoCommandLine, APortInUseIsReported) {
  DemoProcess first({"--quiet"});
  // first must stay alive here, as it holds the port. run_demo() passes its arguments on as they
  // are, whereas DemoProcess puts "--port 0" in front.
  const auto [code, output] = run_demo({"--port", std::to_string(first.port())});
  EXPECT_EQ(code, 1);
  EXPECT_NE(output.find("cannot listen on 127.0.0.1:" + std::to_string(first.port())), std::string::npos) << output;
}

}  // namespace
}  // namespace quor::test
