/*
 * Checks the port reader, the argument parser and the usage text by the values they return,
 * without starting a daemon. The parser tests pass short argument lists through parse() and
 * compare the outcome, the options or the reported argument. One of them hands parsed values on to
 * demo_command(), to see that they arrive in the demo's own command line.
 */
#include "launcher/options.h"

#include <gtest/gtest.h>

#include "common/version.h"
#include "launcher/demo_mode.h"

namespace {

// The views point at string literals, which live for the whole run, so no argument goes stale.
ParseResult parse(std::vector<std::string_view> args) { return parse_run_args(args); }

TEST(RunArgs, PortsReadLikeAtoiAndMustBeInRange) {
  struct row {
    const char* text;
    long long value;
  };
  // The last number does not fit a long long and has to come back as 65536, one above the highest
  // port.
  const row rows[] = {{"8080", 8080}, {" 42x", 42}, {"abc", 0}, {"", 0}, {"-5", -5}, {"99999999999999999999", 65536}};
  for (const auto& r : rows) EXPECT_EQ(parse_port(r.text), r.value) << r.text;
  EXPECT_EQ(parse({"--port", "0"}).outcome, ParseOutcome::bad_port);
  EXPECT_EQ(parse({"--api-port", "65536"}).outcome, ParseOutcome::bad_port);
  // "web" has no digits and reads as 0, so it fails the range check and is not reported as a bad
  // argument.
  EXPECT_EQ(parse({"-p", "web"}).outcome, ParseOutcome::bad_port);
  // A bad port is refused even when only the status is asked for.
  EXPECT_EQ(parse({"status", "-p", "0"}).outcome, ParseOutcome::bad_port);
  // Both ends of the valid range are accepted.
  EXPECT_EQ(parse({"--api-port", "65535", "-p", "1"}).outcome, ParseOutcome::ok);
  EXPECT_EQ(parse({"--demo-port", "65536"}).outcome, ParseOutcome::bad_port);
  EXPECT_EQ(parse({"--demo-port", "demo"}).outcome, ParseOutcome::bad_port);
}

TEST(RunArgs, OptionsInAnyOrderLaterOnesWin) {
  // -P and --password fill the same field, so the later value b has to remain. The word status
  // stands between options to show that its place does not matter.
  const auto r = parse({"--api-port", "9000", "status", "-P", "a", "--password", "b", "--api-only", "--data-dir", "/d",
                        "--cache-dir", "/c", "--server-bin", "/s", "--api-dir", "/a", "--web-dir", "/w"});
  ASSERT_EQ(r.outcome, ParseOutcome::ok);
  EXPECT_TRUE(r.options.status);
  EXPECT_EQ(r.options.api_port, 9000);
  EXPECT_EQ(r.options.web_port, DEFAULT_WEB_PORT);
  EXPECT_EQ(r.options.password, "b");
  EXPECT_TRUE(r.options.api_only);
  EXPECT_FALSE(r.options.web_only);
  EXPECT_EQ(r.options.data_dir, "/d");
  EXPECT_EQ(r.options.cache_dir, "/c");
  EXPECT_EQ(r.options.server_bin, "/s");
  EXPECT_EQ(r.options.api_dir, "/a");
  EXPECT_EQ(r.options.web_dir, "/w");
  EXPECT_FALSE(r.options.demo);
  EXPECT_EQ(r.options.demo_port, DEFAULT_DEMO_PORT);

  // The port is given on both sides of --demo, and the second value has to win.
  const auto demo = parse({"--demo-port", "9001", "--demo", "--demo-port", "9002"});
  ASSERT_EQ(demo.outcome, ParseOutcome::ok);
  EXPECT_TRUE(demo.options.demo);
  EXPECT_EQ(demo.options.demo_port, 9002);
}

TEST(RunArgs, UnknownArgumentsAndMissingValuesAreNamed) {
  struct row {
    std::vector<std::string_view> args;
    const char* bad;
  };
  // A missing value and a value of the wrong form are reported alike, by the name of the flag:
  // "--chaos x1" names --chaos. Matching is case-sensitive, so STATUS is unknown, and login means
  // nothing to this parser.
  const row rows[] = {{{"-P"}, "-P"},
                      {{"--port"}, "--port"},
                      {{"-x"}, "-x"},
                      {{"STATUS"}, "STATUS"},
                      {{"--api-only", "login"}, "login"},
                      {{"--data-dir", "/d", "--cache-dir"}, "--cache-dir"},
                      {{"--demo", "--chaos", "x1"}, "--chaos"},
                      {{"--chaos", ""}, "--chaos"},
                      {{"--demo", "--scale", "-3"}, "--scale"},
                      {{"--scale", ""}, "--scale"}};
  for (const auto& r : rows) {
    const auto result = parse(r.args);
    EXPECT_EQ(result.outcome, ParseOutcome::bad_argument) << r.bad;
    EXPECT_EQ(result.bad_argument, r.bad);
  }
}

TEST(RunArgs, ChaosAndScaleGoToTheDemo) {
  // An option that was not given stays an empty optional, which converts to false.
  EXPECT_FALSE(parse({"--demo"}).options.chaos);
  EXPECT_FALSE(parse({"--demo"}).options.scale);
  const auto both = parse({"--demo", "--chaos", "7", "--scale", "10"}).options;
  EXPECT_EQ(both.chaos, "7");
  EXPECT_EQ(both.scale, "10");
  const auto command = demo_command("dravel-demo", 8155, "/d", both.chaos, both.scale);
  // Takes the last four words of the command, where both flags have to stand with their values,
  // chaos before scale. The command must have at least four words for this range to be valid.
  const std::vector<std::string> tail(command.end() - 4, command.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"--chaos", "7", "--scale", "10"}));
}

TEST(RunArgs, HelpAndVersionEndTheParseWhereTheyStand) {
  EXPECT_EQ(parse({"-h", "--bogus"}).outcome, ParseOutcome::help);
  // The unknown argument comes first and ends the parse before -h is seen.
  EXPECT_EQ(parse({"--bogus", "-h"}).outcome, ParseOutcome::bad_argument);
  // The port 0 is stored but not yet checked when --version returns, so no bad_port comes back.
  EXPECT_EQ(parse({"-p", "0", "--version"}).outcome, ParseOutcome::version);
}

TEST(Usage, ShowsTheDefaultPortsAndTheProgramName) {
  const std::string text = usage_text("./dq");
  // rfind() with position 0 can match only at the very start, so a result of 0 means that the text
  // begins with this string.
  EXPECT_EQ(
      text.rfind("dravel-quor v" QUOR_VERSION " - self-hosted DRAVE+ (API + web)\n\nUsage:\n  ./dq -P <password>", 0),
      0u);
  EXPECT_NE(text.find("  ./dq logout                    forget the stored identity\n"), std::string::npos);
  // The ports are written out as digits here, so changing a default means changing these lines
  // too.
  EXPECT_NE(text.find("(default 8153, loopback only)"), std::string::npos);
  EXPECT_NE(text.find("(default 8154, all interfaces)"), std::string::npos);
  EXPECT_NE(text.find("  --demo-port <n>       demo catalogue port (default 8155, loopback only)\n"),
            std::string::npos);
}

}  // namespace
