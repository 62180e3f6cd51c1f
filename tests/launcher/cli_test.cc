// dravel-quor's command line as the owner meets it: arguments, messages and exit codes.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "common/version.h"
#include "tests/launcher/quor_process.h"
#include "tests/support/temp_dir.h"

namespace {

using quor::test::QuorRun;
using quor::test::run_quor;
using quor::test::TempDir;

// Expected both for no arguments at all and for an empty password, so `-P ""` counts as no
// password given. Tests compare standard error as a whole, so a change in the launcher's wording
// has to be made here too.
const std::string kPasswordRequired =
    "dravel-quor: a password is required.\n"
    "  dravel-quor -P <password>      (or --password-file <file>, or set QUOR_PASSWORD)\n"
    "This password is what the web front asks visitors for; it is not\n"
    "your DRAVE+ account password ('dravel-quor login' handles that).\n";

// Each run gets data and cache directories under the test's own temporary directory, which keeps a
// real identity.json and cache out of the results.
class Cli : public ::testing::Test {
 protected:
  std::vector<std::string> env() const {
    // `/` binds tighter than `+`: the path is joined first and the variable name is then put in
    // front of it.
    return {"QUOR_DATA_DIR=" + dir_ / "data", "QUOR_CACHE_DIR=" + dir_ / "cache"};
  }
  TempDir dir_{"launcher-cli"};
};

// Each row is one run that must stop with code 2 and print its message to standard error alone. A
// flag that comes last without its value is reported as unknown, so `-P` alone reads differently
// from `-P ""`. Ports 0, 65536, -1 and "web" are all refused. Command names are case-sensitive,
// and `login` reports under its own prefix without the --help hint.
TEST_F(Cli, BadArgumentsExitWithTwo) {
  struct row {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string invalid_port = "dravel-quor: invalid port\n";
  const row rows[] = {
      {{}, kPasswordRequired},
      {{"-P", ""}, kPasswordRequired},
      {{"-P"}, "dravel-quor: unknown argument '-P' (try --help)\n"},
      {{"-P", "x", "--port"}, "dravel-quor: unknown argument '--port' (try --help)\n"},
      {{"--frobnicate"}, "dravel-quor: unknown argument '--frobnicate' (try --help)\n"},
      {{"Status"}, "dravel-quor: unknown argument 'Status' (try --help)\n"},
      {{"-P", "x", "--port", "0"}, invalid_port},
      {{"-P", "x", "--api-port", "65536"}, invalid_port},
      {{"-P", "x", "-p", "web"}, invalid_port},
      {{"status", "--api-port", "-1"}, invalid_port},
      {{"-P", "x", "--demo", "--demo-port", "0"}, invalid_port},
      {{"-P", "x", "--demo-port"}, "dravel-quor: unknown argument '--demo-port' (try --help)\n"},
      {{"login", "--email"}, "dravel-quor login: unknown argument '--email'\n"},
      {{"login", "--password", "x", "-P"}, "dravel-quor login: unknown argument '-P'\n"},
      {{"login", "extra"}, "dravel-quor login: unknown argument 'extra'\n"},
  };
  for (const auto& r : rows) {
    const auto result = run_quor({.args = r.args, .env = env()});
    EXPECT_EQ(result.exit_code, 2) << ::testing::PrintToString(r.args);
    EXPECT_EQ(result.err, r.err) << ::testing::PrintToString(r.args);
    EXPECT_EQ(result.out, "") << ::testing::PrintToString(r.args);
  }
}

TEST_F(Cli, HelpShowsTheInvokedNameAndTheDefaultPorts) {
  // No password is given, yet the exit code is 0: help is answered before the password is asked
  // for.
  const auto result = run_quor({.args = {"--port", "9000", "--demo-port", "9001", "-h"}, .env = env(), .argv0 = "dq"});
  EXPECT_EQ(result.exit_code, 0);
  // The whole text, invoked as "dq" with the default ports (the flags before -h do not
  // change it), with the program's version for "@VERSION@".
  auto want = quor_read_file(QUOR_SOURCE_DIR "/tests/launcher/help_dq.txt");
  // Must stop the test here, since the next line dereferences the text.
  ASSERT_TRUE(want);
  // 9 is the length of "@VERSION@", and only its first occurrence is replaced. If the marker
  // disappears from the text file, find gives npos and replace throws.
  want->replace(want->find("@VERSION@"), 9, QUOR_VERSION);
  EXPECT_EQ(result.out, *want);
  EXPECT_EQ(run_quor({.args = {"--help"}, .env = env(), .argv0 = "dq"}).out, result.out);
}

TEST_F(Cli, VersionAndLoginUsage) {
  for (const char* flag : {"-v", "--version"}) {
    const auto result = run_quor({.args = {flag}, .env = env()});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "dravel-quor v" QUOR_VERSION "\n");
  }
  // After `login`, -h shows that command's own usage, even with an --email before it.
  const auto login_help = run_quor({.args = {"login", "--email", "a@b", "-h"}, .env = env()});
  EXPECT_EQ(login_help.exit_code, 0);
  EXPECT_EQ(login_help.out,
            "Usage: dravel-quor login [--email <email>] [--password <pwd>]\n\n"
            "Signs in to DRAVE+ and stores ONLY the userId in\n"
            "<data dir>/identity.json (0600). The password is never stored.\n");
}

// A copy of the launcher in an empty directory finds neither a server nor routes there.
class LonelyLauncher : public Cli {
 protected:
  // The bin directory has to exist before the copy, because copy_file does not create parent
  // directories.
  void SetUp() override {
    std::filesystem::create_directory(dir_ / "bin");
    std::filesystem::copy_file(QUOR_BIN_DIR "/dravel-quor", copy_);
    std::filesystem::create_directory(dir_ / "empty");
  }
  QuorRun lonely(std::vector<std::string> args) {
    auto e = env();
    // With PATH naming only the empty directory, a server or demo installed on the machine cannot
    // be found.
    e.push_back("PATH=" + dir_ / "empty");
    return {.args = std::move(args), .env = e, .program = copy_};
  }
  // Built from dir_, which is ready by then because base class members are constructed first. The
  // file itself appears in SetUp.
  const std::string copy_ = dir_ / "bin/dravel-quor";
};

TEST_F(LonelyLauncher, MissingServerIsReported) {
  const auto result = run_quor(lonely({"-P", "pw"}));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "dravel-quor: dravel-server not found.\n  Looked next to " + dir_ / "bin" +
                " and in PATH.\n  Install it ('make build' puts it in build/bin, 'make install' in bin/) or pass "
                "--server-bin <path>.\n");
}

TEST_F(LonelyLauncher, MissingRouteDirectoriesAreReported) {
  // Routes in one of these fixed places could be found and change the outcome, and the test cannot
  // hide them, so it skips.
  for (const char* place :
       {"/codebases", "/usr/local/share/dravel-quor", "/usr/local/share/dravel", "/opt/dravel-quor"}) {
    if (std::filesystem::exists(place)) GTEST_SKIP() << place << " exists on this machine";
  }
  const std::string bin = dir_ / "bin";
  // /bin/true only has to satisfy the server lookup, so that the run gets as far as the routes.
  auto api = run_quor(lonely({"-P", "pw", "--server-bin", "/bin/true"}));
  EXPECT_EQ(api.exit_code, 1);
  EXPECT_EQ(api.err, "dravel-quor: dravel-quor-api routes not found.\n  Looked in " + bin + "/api, " + bin +
                         "/dravel-quor-api, /codebases/dravel-quor-api.\n  Pass --api-dir <dir>.\n");
  // Found through QUOR_SERVER_BIN this time; the API directory is given, the web one is not.
  auto run = lonely({"-P", "pw", "--api-dir", dir_.path()});
  run.env.push_back("QUOR_SERVER_BIN=/bin/true");
  auto web = run_quor(run);
  EXPECT_EQ(web.exit_code, 1);
  EXPECT_EQ(web.err, "dravel-quor: dravel-quor-web routes not found.\n  Looked in " + bin + "/web, " + bin +
                         "/dravel-quor-web, /codebases/dravel-quor-web.\n  Pass --web-dir <dir>.\n");
}

// Server and both route directories are given, which leaves the demo as the one thing missing.
TEST_F(LonelyLauncher, MissingDemoIsReported) {
  const auto result = run_quor(
      lonely({"-P", "pw", "--demo", "--server-bin", "/bin/true", "--api-dir", dir_.path(), "--web-dir", dir_.path()}));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "dravel-quor: dravel-demo not found.\n  Looked next to " + dir_ / "bin" + " and in PATH.\n");
  EXPECT_EQ(result.out, "");
}

// A path given with --server-bin is not reported as "not found" like a failed search: the run goes
// on to start the daemon and fails there. The exit code is 1; the 2 belongs to the message.
TEST_F(Cli, DaemonThatCannotStartEndsTheRun) {
  const auto result =
      run_quor({.args = {"-P", "pw", "--server-bin", dir_ / "no-such-server", "--web-only", "--web-dir", dir_.path()},
                .env = env()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "[quor] failed to start web daemon (error 2)\n");
}

}  // namespace
