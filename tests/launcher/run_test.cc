// Running the daemons: banner, environment, output, restarts, shutdown, and no orphans.
// The real dravel-server over the build's route directories, or a small shell stand-in
// where the test needs to control what a daemon prints.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/version.h"
#include "tests/launcher/quor_process.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace quor::test;
using std::chrono::seconds;

// Tests wait for this text before they read pids from the output, because the "daemon running"
// lines come earlier. It does not mean that the ports accept connections yet; tests that need them
// poll for that separately.
const std::string kReady = "[quor] Press Ctrl+C to stop.\n\n";

// The stream is a temporary and is closed before the mode changes. Linux refuses to execute a file
// that is still open for writing, so the script must be closed before a launcher starts it.
void write_executable(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
  ::chmod(path.c_str(), 0755);
}

class Run : public ::testing::Test {
 protected:
  // The member initialisers have already drawn both ports when this body runs. Two separate draws
  // may give the same number, and the two daemons could not share it, so the web port is drawn
  // again until they differ.
  Run() {
    while (web_port_ == api_port_) web_port_ = free_port();
  }
  std::vector<std::string> env() const {
    return {"QUOR_DATA_DIR=" + dir_ / "data", "QUOR_CACHE_DIR=" + dir_ / "cache"};
  }
  std::vector<std::string> ports() const {
    return {"--api-port", std::to_string(api_port_), "-p", std::to_string(web_port_)};
  }
  // The launcher with the real server and route directories of the build tree.
  QuorRun real(std::vector<std::string> extra = {}) const {
    // `extra` goes behind the common options, so a test's own options are the last on the command
    // line.
    std::vector<std::string> args = {"-P", "pw"};
    for (const auto& a : ports()) args.push_back(a);
    args.insert(args.end(), extra.begin(), extra.end());
    return {.args = args, .env = env()};
  }

  TempDir dir_{"launcher-run"};
  int api_port_ = free_port();
  int web_port_ = free_port();
};

// The owner's own environment comes first in every daemon's; dozens of variables there
// must not push the launcher's gate settings out of the web's settings table.
TEST_F(Run, ALargeEnvironmentStillLeavesThePasswordGateOn) {
  // The names lack the QUOR_ prefix and are added as changes, so all 80 reach the launcher on top
  // of whatever the test itself inherited.
  QuorRun run = real();
  for (int i = 0; i < 80; ++i) run.env.push_back("OWNER_SETTING_" + std::to_string(i) + "=x");
  QuorProcess q(run);
  ASSERT_TRUE(q.wait_for_output(kReady)) << q.out() << q.err();
  ASSERT_TRUE(eventually([&] { return port_accepts(web_port_); }));
  const auto home = http_request(web_port_, "GET", "/");
  EXPECT_EQ(home.status, 302) << "a visitor without the password is sent to sign in";
  EXPECT_TRUE(home.header("Location").starts_with("/login?next=")) << home.header("Location");
  const auto login = http_request(web_port_, "GET", "/login");
  EXPECT_EQ(login.status, 200) << "the sign-in page asks for the password";
  EXPECT_NE(login.body.find("name='password'"), std::string::npos);
}

TEST_F(Run, BothDaemonsAnswerUntilSigintStopsThem) {
  QuorProcess q(real());
  ASSERT_TRUE(q.wait_for_output(kReady)) << q.out() << q.err();
  const std::string out = q.out();
  EXPECT_NE(out.find("  server:      " QUOR_BIN_DIR "/dravel-server\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  api:         " QUOR_BIN_DIR "/api  ("), std::string::npos) << out;
  EXPECT_NE(out.find("  web:         " QUOR_BIN_DIR "/web  ("), std::string::npos) << out;
  EXPECT_NE(out.find("[quor] Open in browser: http://localhost:" + std::to_string(web_port_) + "\n"),
            std::string::npos);
  const pid_t api_pid = daemon_pid(out, "api"), web_pid = daemon_pid(out, "web");
  // daemon_pid() gives -1 when its line is missing. The pids must be real ones, since the checks
  // after shutdown ask whether exactly these processes are gone.
  ASSERT_GT(api_pid, 0);
  ASSERT_GT(web_pid, 0);

  ASSERT_TRUE(eventually([&] { return port_accepts(api_port_) && port_accepts(web_port_); }));
  const auto ping = http_request(api_port_, "GET", "/api/ping");
  EXPECT_EQ(ping.status, 200);
  EXPECT_NE(ping.body.find("\"ok\":true"), std::string::npos);
  EXPECT_NE(http_request(web_port_, "GET", "/").status, 0);

  // status from another process sees both up.
  const auto status = run_quor(
      {.args = {"status", "--api-port", std::to_string(api_port_), "--port", std::to_string(web_port_)}, .env = env()});
  EXPECT_EQ(status.exit_code, 0) << status.out;
  // Position 0 makes this a prefix test. The expected text stops after the web's "(HTTP ", which
  // leaves its status code open: the front page answers a visitor without the password with a
  // redirect, not 200.
  EXPECT_EQ(status.out.rfind("api  127.0.0.1:" + std::to_string(api_port_) +
                                 " up   (HTTP 200)\nweb  0.0.0.0:" + std::to_string(web_port_) + "   up   (HTTP ",
                             0),
            0u)
      << status.out;

  q.signal(SIGINT);
  // wait_exit() also joins the output reader. Only after it has returned can the test rely on
  // "Stopped." being the very last line of out().
  EXPECT_EQ(q.wait_exit(), 0);
  const std::string all = q.out();
  EXPECT_NE(all.find("\n[quor] Shutting down...\n"), std::string::npos) << all;
  EXPECT_TRUE(all.ends_with("[quor] Stopped.\n")) << all;
  // No polling here: when the launcher has exited, its daemons must already be gone and both ports
  // closed. A launcher that only sent the signals and left would be caught by these four checks.
  EXPECT_TRUE(process_gone(api_pid));
  EXPECT_TRUE(process_gone(web_pid));
  EXPECT_FALSE(port_accepts(api_port_));
  EXPECT_FALSE(port_accepts(web_port_));
}

TEST_F(Run, KilledDaemonIsRestarted) {
  QuorProcess q(real());
  ASSERT_TRUE(q.wait_for_output(kReady)) << q.out() << q.err();
  const pid_t api_pid = daemon_pid(q.out(), "api");
  // This check must stay in front of the kill. A pid of -1, which daemon_pid() returns when it
  // finds nothing, would make kill() signal every process the user is allowed to signal.
  ASSERT_GT(api_pid, 0);
  ASSERT_TRUE(eventually([&] { return port_accepts(api_port_); }));

  ::kill(api_pid, SIGKILL);
  ASSERT_TRUE(q.wait_for_output("[quor] api daemon restarted\n", seconds(10))) << q.out();
  EXPECT_TRUE(process_gone(api_pid));
  // The restart message tells of the new process, not of its listening socket, so the port is
  // polled again before the request.
  ASSERT_TRUE(eventually([&] { return port_accepts(api_port_); }));
  EXPECT_EQ(http_request(api_port_, "GET", "/api/ping").status, 200);
  // Only the daemon that died may be replaced; the web daemon has to keep running through the
  // restart of its neighbour.
  EXPECT_EQ(q.out().find("[quor] web daemon restarted"), std::string::npos) << q.out() << q.err();

  q.signal(SIGTERM);
  EXPECT_EQ(q.wait_exit(), 0);
}

TEST_F(Run, NoDaemonOutlivesAKilledLauncher) {
  QuorProcess q(real());
  ASSERT_TRUE(q.wait_for_output(kReady)) << q.out() << q.err();
  const pid_t api_pid = daemon_pid(q.out(), "api"), web_pid = daemon_pid(q.out(), "web");
  ASSERT_TRUE(eventually([&] { return port_accepts(api_port_) && port_accepts(web_port_); }));

  q.signal(SIGKILL);
  // SIGKILL cannot be caught, so the launcher has no chance to stop its daemons itself.
  // wait_exit() reports 128 + 9 = 137 for it.
  EXPECT_EQ(q.wait_exit(), 128 + SIGKILL);
  // Nobody waits for the daemons once the launcher is dead, so their end is polled for up to 5 s.
  // A zombie counts as gone, because reaping it is then up to another process.
  EXPECT_TRUE(eventually([&] { return process_gone(api_pid) && process_gone(web_pid); }, seconds(5)));
  EXPECT_TRUE(eventually([&] { return !port_accepts(api_port_) && !port_accepts(web_port_); }, seconds(5)));
  for (pid_t pid : {api_pid, web_pid}) {
    if (pid > 0 && !process_gone(pid)) ::kill(pid, SIGKILL);  // a failed run leaves nothing behind either
  }
}

// A stand-in daemon that shows what it was given and prints awkward output, then waits.
class StandIn : public Run {
 protected:
  // Each part of the script serves a test. ${QUOR_USER_ID-unset} has no colon, so an empty
  // variable prints [] and only a missing one prints [unset]. The marker file is made after the
  // tail was printed and so proves that it was written. exec puts sleep in place of the shell, so
  // the pid the launcher knows is the sleeping process and a signal reaches it directly.
  void SetUp() override {
    write_executable(server_,
                     "#!/bin/sh\n"
                     "printf 'env auth=%s pw=%s api=%s data=%s cache=%s uid=[%s]\\n' \"$QUOR_AUTH\" "
                     "\"$QUOR_PASSWORD\" \"$QUOR_API_URL\" \"$QUOR_DATA_DIR\" \"$QUOR_CACHE_DIR\" "
                     "\"${QUOR_USER_ID-unset}\"\n"
                     "printf 'args %s\\n' \"$*\"\n"
                     "printf 'crlf\\r\\n\\n\\r\\n'\n"
                     "head -c 5000 /dev/zero | tr '\\0' x; echo\n"
                     "printf 'tail without newline'\n"
                     ": > \"$QUOR_DATA_DIR/tail-written\"\n"
                     "exec sleep 60\n");
    std::filesystem::create_directories(api_dir_ + "/subdir");
    std::filesystem::create_directories(web_dir_);
    // Five entries for a count of two: /a and /b are routes, while an executable named
    // dravel-quor, the plain file readme and the directory subdir must be left out.
    for (const char* route : {"/a", "/b", "/dravel-quor"}) write_executable(api_dir_ + route, "#!/bin/sh\n");
    std::ofstream(api_dir_ + "/readme") << "not a route\n";
  }
  QuorRun stand_in(std::vector<std::string> extra, std::vector<std::string> more_env = {}) const {
    std::vector<std::string> args = {"--server-bin", server_, "--api-dir", api_dir_, "--web-dir", web_dir_};
    for (const auto& a : ports()) args.push_back(a);
    args.insert(args.end(), extra.begin(), extra.end());
    auto e = env();
    // Later entries replace earlier ones when the child's environment is built, so `more_env` can
    // override the data and cache directories from env().
    e.insert(e.end(), more_env.begin(), more_env.end());
    return {.args = args, .env = e};
  }
  // Writes to the directory QUOR_DATA_DIR names, and must run before the launcher starts for the
  // banner and the daemons to reflect it. No login takes part, so the test chooses the exact JSON.
  void write_identity(const std::string& text) const {
    std::filesystem::create_directories(dir_ / "data");
    std::ofstream(dir_ / "data/identity.json") << text;
  }

  // These paths derive from dir_, a member of the base class, which is fully constructed before
  // the members here are initialised.
  const std::string server_ = dir_ / "standin";
  const std::string api_dir_ = dir_ / "routes-api";
  const std::string web_dir_ = dir_ / "routes-web";
};

TEST_F(StandIn, BannerCountsRoutesAndNamesEverything) {
  // The directory is given with a trailing slash, which the banner must drop. It also replaces the
  // one from QUOR_DATA_DIR, so the option is seen to win over the environment.
  QuorProcess q(stand_in({"-P", "pw", "--data-dir", dir_ / "elsewhere/"}));
  ASSERT_TRUE(q.wait_for_output(kReady)) << q.out() << q.err();
  const std::string a = std::to_string(api_port_), w = std::to_string(web_port_);
  const std::string title = "\n  DRAVE+ (self-hosted) v" QUOR_VERSION "\n";
  const std::string banner = title + "  server:      " + server_ +
                             "\n"
                             "  api:         " +
                             api_dir_ +
                             "  (2 routes)\n"
                             "  web:         " +
                             web_dir_ +
                             "  (0 routes)\n"
                             "  api url:     http://127.0.0.1:" +
                             a +
                             "  (loopback only)\n"
                             "  web url:     http://0.0.0.0:" +
                             w +
                             "\n"
                             "  data:        " +
                             dir_ / "elsewhere" +
                             "\n"
                             "  cache:       " +
                             dir_ / "cache" +
                             "\n"
                             "  identity:    (none - run 'dravel-quor login' for watchlist/profiles)\n\n"
                             "[quor] api daemon running (PID ";
  // The comparison stops right after "(PID ", since the number differs from run to run. Cutting
  // the output to the banner's length lets a mismatch print both texts in full.
  EXPECT_EQ(q.out().substr(0, banner.size()), banner);
  // Nothing in the test creates these two directories, so the launcher must have done it.
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "elsewhere"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "cache"));
}

TEST_F(StandIn, ThePasswordDoesNotStayOnTheCommandLine) {
  QuorProcess q(stand_in({"-P", "hunter2-secret"}));
  ASSERT_TRUE(q.wait_for_output(kReady)) << q.out() << q.err();
  // The kernel shows the arguments separated by NUL bytes. std::string keeps those, so find()
  // looks through all the arguments and not just the first.
  std::ifstream in("/proc/" + std::to_string(q.pid()) + "/cmdline", std::ios::binary);
  const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(cmdline.find("-P"), std::string::npos);
  EXPECT_EQ(cmdline.find("hunter2"), std::string::npos) << "other users see the command line (ps)";
}

TEST_F(StandIn, ThePasswordFileMustBeTheOwnersAlone) {
  const std::string file = dir_ / "web-password";
  std::ofstream(file) << "from-a-file\n";
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  {
    // The launcher gets its own block so that the destructor kills and reaps it before the file's
    // mode is changed below.
    QuorProcess q(stand_in({"--password-file", file}));
    ASSERT_TRUE(q.wait_for_output(kReady)) << q.out() << q.err();
  }
  // Both refused modes keep the owner's read bit. The file could therefore be opened, and the
  // refusal must come from the one extra bit for group or others.
  struct row {
    std::string path;
    std::filesystem::perms perms;
    std::string says;
  } rows[] = {
      {file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read, "make it owner-only"},
      {file, std::filesystem::perms::owner_read | std::filesystem::perms::others_read, "make it owner-only"},
      {dir_ / "no-such-file", std::filesystem::perms::none, "cannot be opened"},
  };
  for (const auto& r : rows) {
    // The row with the missing file has no mode to set; permissions() would throw for a path that
    // does not exist.
    if (r.path == file) std::filesystem::permissions(file, r.perms);
    const auto result = run_quor(stand_in({"--password-file", r.path}));
    EXPECT_EQ(result.exit_code, 2) << r.says;
    EXPECT_NE(result.err.find(r.says), std::string::npos) << result.err;
  }
  // The last row applied to the file left it without the owner's write bit, so the mode is
  // restored before it is rewritten. The new content is a lone newline, which counts as no
  // password.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::ofstream(file) << "\n";
  EXPECT_NE(run_quor(stand_in({"--password-file", file})).err.find("holds no password"), std::string::npos);
}

TEST_F(StandIn, ApiOnlyBannerAndCommandLines) {
  QuorProcess q(stand_in({"-P", "pw", "--api-only"}));
  ASSERT_TRUE(q.wait_for_output(kReady)) << q.out() << q.err();
  ASSERT_TRUE(q.wait_for_output("[api] args ")) << q.out();
  const std::string out = q.out();
  EXPECT_NE(out.find("  api:         " + api_dir_ + "  (2 routes)\n  api url:     http://127.0.0.1:" +
                     std::to_string(api_port_) + "  (loopback only)\n  data:  "),
            std::string::npos)
      << out;
  // The command line still passes --web-dir and a web port, yet neither the banner nor the daemon
  // lines may mention the web half.
  EXPECT_EQ(out.find("web"), std::string::npos) << out;
  EXPECT_NE(out.find("[api] args -p " + std::to_string(api_port_) + " -e SERVER_SCRIPT_DIR=" + api_dir_ +
                     " -e SERVER_ROUTE_PREFIX=/ -e SERVER_SCRIPT_TIMEOUT=30 -e SERVER_QUERY_STRING=raw"
                     " -e SERVER_IP_WHITELIST=127.0.0.1\n"),
            std::string::npos)
      << out;

  QuorProcess web(stand_in({"-P", "pw", "--web-only"}));
  ASSERT_TRUE(web.wait_for_output("[web] args ")) << web.out();
  // The two command lines differ in more than port and directory: the web daemon gets a script
  // timeout of 300 instead of 30, and no address whitelist, since it serves more than the
  // loopback. The trailing newline makes sure that nothing follows.
  EXPECT_NE(web.out().find("[web] args -p " + std::to_string(web_port_) + " -e SERVER_SCRIPT_DIR=" + web_dir_ +
                           " -e SERVER_ROUTE_PREFIX=/ -e SERVER_SCRIPT_TIMEOUT=300 -e SERVER_QUERY_STRING=raw\n"),
            std::string::npos)
      << web.out();
  EXPECT_EQ(web.out().find("api:"), std::string::npos);
}

TEST_F(StandIn, OutputIsPrefixedLineByLine) {
  QuorProcess q(stand_in({"-P", "pw", "--api-only"}));
  // A line longer than 4095 characters is cut into pieces, each with its own prefix. The 5000 x's
  // come out as one line of 4095 and one of 905.
  const std::string xs(4095, 'x');
  ASSERT_TRUE(q.wait_for_output("[api] " + xs + "\n[api] " + std::string(5000 - 4095, 'x') + "\n")) << q.out();
  // The unterminated tail can only show once the pipe closes; stop the daemon after it was written.
  const std::string marker = dir_ / "data/tail-written";
  // Waits at most 500 times 10 ms, that is 5 s. The assertion after the loop tells a marker that
  // appeared from a wait that ran out.
  for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(marker));
  q.signal(SIGHUP);
  EXPECT_EQ(q.wait_exit(), 0);
  const std::string out = q.out();
  // The launcher's own lines may come in between; the daemon's lines keep their order.
  std::string api_lines;
  // Collects each piece from "[api] " through its newline and goes on from there. The launcher's
  // own lines drop out, so the daemon's lines can be compared as neighbours.
  for (std::size_t at = 0; (at = out.find("[api] ", at)) != std::string::npos;) {
    const auto end = out.find('\n', at);
    api_lines += out.substr(at, end - at + 1);
    at = end;
  }
  EXPECT_NE(api_lines.find("[api] crlf\n[api] " + xs + "\n"), std::string::npos) << out;  // no "\r", no empty lines
  EXPECT_EQ(out.find('\r'), std::string::npos);
  // The unfinished last line must be passed on, with a newline added, before the launcher says
  // that it has stopped.
  EXPECT_NE(out.find("[api] tail without newline\n[quor] Stopped.\n"), std::string::npos) << out;
}

TEST_F(StandIn, EnvironmentReachesTheDaemons) {
  write_identity(R"({"UserId":"U-1","email":"owner@example.com"})");
  // No -P is given, so the password has to come from QUOR_PASSWORD. The cache directory is set
  // twice, by env() and by the option, and the daemon must see c2, the option's value.
  QuorProcess q(stand_in({"--api-only", "--cache-dir", dir_ / "c2"}, {"QUOR_PASSWORD=envpw"}));
  ASSERT_TRUE(q.wait_for_output("[api] env ")) << q.out() << q.err();
  EXPECT_NE(q.out().find("  identity:    owner@example.com\n"), std::string::npos) << q.out();
  EXPECT_NE(q.out().find("[api] env auth=password pw=envpw api=http://127.0.0.1:" + std::to_string(api_port_) +
                         " data=" + dir_ / "data" + " cache=" + dir_ / "c2" + " uid=[U-1]\n"),
            std::string::npos)
      << q.out();
}

TEST_F(StandIn, SetUserIdIsLeftAloneEvenWhenEmpty) {
  write_identity(R"({"userId":"U-2"})");
  // Two data directories are in play: the identity was written under the one from QUOR_DATA_DIR,
  // while --data-dir sends the daemon to `other`. The file has no email, so the banner shows the
  // user id in its place.
  QuorProcess q(stand_in({"-P", "pw", "--api-only", "--data-dir", dir_ / "other"}, {"QUOR_USER_ID="}));
  ASSERT_TRUE(q.wait_for_output("[api] env ")) << q.out() << q.err();
  // The identity comes from the default data directory, not from --data-dir.
  EXPECT_NE(q.out().find("  identity:    U-2\n"), std::string::npos) << q.out();
  EXPECT_NE(q.out().find(" data=" + dir_ / "other" + " "), std::string::npos) << q.out();
  // An empty QUOR_USER_ID still counts as set. Filling it in from the file would print [U-2], and
  // dropping it would print [unset].
  EXPECT_NE(q.out().find(" uid=[]\n"), std::string::npos) << q.out();
}

TEST_F(StandIn, StopSignalsEndTheRunWithExitZero) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    QuorProcess q(stand_in({"-P", "pw"}));
    ASSERT_TRUE(q.wait_for_output(kReady)) << q.out() << q.err();
    const pid_t api_pid = daemon_pid(q.out(), "api"), web_pid = daemon_pid(q.out(), "web");
    q.signal(sig);
    // Exit code 0 shows that the launcher handled the signal. Had SIGTERM simply ended it,
    // wait_exit() would give 128 + 15 = 143.
    EXPECT_EQ(q.wait_exit(), 0) << sig;
    EXPECT_NE(q.out().find("\n[quor] Shutting down...\n"), std::string::npos) << sig;
    EXPECT_TRUE(q.out().ends_with("[quor] Stopped.\n")) << q.out();
    EXPECT_TRUE(process_gone(api_pid));
    EXPECT_TRUE(process_gone(web_pid));
  }
}

}  // namespace
