// dravel-quor --demo: the demo catalogue as a third supervised daemon, the route daemons
// pointed at it, a full home page through the API, a killed demo restarted, and nothing
// left running once the launcher stops.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/demo/demo_json.h"
#include "tests/demo/demo_models.h"
#include "tests/launcher/quor_process.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"

namespace quor::test {
namespace {

using std::chrono::seconds;

// Starts the launcher as a child process on free ports and judges it from outside: its printed
// output, the ports that answer, the files it leaves and the process tree under /proc. Tests wait
// for the kReady text before reading the banner, because pids and URLs are taken from that output.
// DemoMode supplies ports, arguments and environment. DemoSettings builds on it and swaps the
// route server for a shell script that prints its environment, so the settings handed down can be
// compared as one line.
const std::string kReady = "[quor] Press Ctrl+C to stop.\n\n";
const std::vector<std::pair<std::string, std::string>> kSignedIn = {{"X-Quor-Password", "pw"}};

// Every process below `root`, children before grandchildren.
std::vector<pid_t> descendants(pid_t root) {
  // The list doubles as the work queue: it starts with the root, and each process found is
  // appended and later searched for children of its own.
  std::vector<pid_t> found = {root};
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      // Only all-digit names under /proc are processes. One that exits during the scan gives an
      // empty line below and is skipped.
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      // The stat line reads "pid (name) state parent ...", and the name may itself hold spaces or
      // brackets. Parsing therefore starts after the last closing bracket: "12 (a) b) S 7" gives
      // state S and parent 7.
      const auto paren = line.rfind(')');
      if (paren == std::string::npos) continue;
      char state = 0;
      int parent = 0;
      if (std::sscanf(line.c_str() + paren + 1, " %c %d", &state, &parent) == 2 && parent == found[i])
        found.push_back(std::stoi(name));
    }
  }
  // The root was only the seed of the search, so it is dropped and callers get just the processes
  // below it.
  found.erase(found.begin());
  return found;
}

class DemoMode : public ::testing::Test {
 protected:
  // Separate free_port() calls may return the same number. The web port is redrawn until it
  // differs from the API's, then the demo port until it differs from both; the second loop relies
  // on the first being finished.
  DemoMode() {
    while (web_ == api_) web_ = free_port();
    while (demo_ == api_ || demo_ == web_) demo_ = free_port();
  }
  std::vector<std::string> args(std::vector<std::string> extra = {}) const {
    std::vector<std::string> a = {
        "-P",     "pw",          "--api-port",         std::to_string(api_), "-p", std::to_string(web_),
        "--demo", "--demo-port", std::to_string(demo_)};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  // The test's environment without proxy exceptions, then `more`.
  std::vector<std::string> env(std::vector<std::string> more = {}) const {
    // The / binds tighter than the +, so the path is joined first and then appended to the "NAME="
    // text. The bare proxy names stand ahead of `more`, which lets a test set its own no_proxy
    // after them.
    std::vector<std::string> e = {"no_proxy", "NO_PROXY", "QUOR_DATA_DIR=" + dir_ / "data",
                                  "QUOR_CACHE_DIR=" + dir_ / "cache"};
    e.insert(e.end(), more.begin(), more.end());
    return e;
  }
  std::string demo_url() const { return "http://127.0.0.1:" + std::to_string(demo_); }

  TempDir dir_{"demo-mode"};
  int api_ = free_port(), web_ = free_port(), demo_ = free_port();
};

TEST_F(DemoMode, ThreeDaemonsServeAFullHomeAndAKilledDemoComesBack) {
  QuorProcess q({.args = args(), .env = env()});
  ASSERT_TRUE(q.wait_for_output(kReady)) << q.out() << q.err();
  const std::string out = q.out();
  // One search text spans three banner lines, so it checks their order as well as their wording.
  EXPECT_NE(out.find("  web url:     http://0.0.0.0:" + std::to_string(web_) + "\n  demo:        " + demo_url() +
                     "  (demo catalogue: invented titles, not DRAVE+)\n  data:        "),
            std::string::npos)
      << out;
  const pid_t demo_pid = daemon_pid(out, "demo"), api_pid = daemon_pid(out, "api"), web_pid = daemon_pid(out, "web");
  // These must stop the test, not just mark it failed: kill() with pid 0 would signal the test's
  // own process group, and with -1 every process it may signal.
  ASSERT_GT(demo_pid, 0);
  ASSERT_GT(api_pid, 0);
  ASSERT_GT(web_pid, 0);
  ASSERT_TRUE(eventually([&] { return port_accepts(api_) && port_accepts(web_) && port_accepts(demo_); }));
  ASSERT_TRUE(q.wait_for_output("[demo] dravel-demo: listening on " + demo_url())) << q.out();

  const auto home = http_request(api_, "GET", "/home", kSignedIn);
  ASSERT_EQ(home.status, 200) << home.body.substr(0, 300);
  const auto model = json::Doc::parse(home.body);
  ASSERT_TRUE(model);
  expect_full_home_model(model->root(), demo_url());
  EXPECT_TRUE(std::filesystem::exists(dir_ / "data/demo-store.json"));  // seeded on first start

  ::kill(demo_pid, SIGKILL);
  ASSERT_TRUE(q.wait_for_output("[quor] demo daemon restarted\n", seconds(10))) << q.out();
  EXPECT_TRUE(process_gone(demo_pid));
  // The first demo already printed this same line, so one match would prove nothing. The last
  // argument asks for a second occurrence, which only the restarted demo can supply.
  ASSERT_TRUE(q.wait_for_output("[demo] dravel-demo: listening on " + demo_url(), seconds(10), 2)) << q.out();
  // A model not built yet comes from the restarted demo.
  const auto other = http_request(api_, "GET", "/home?profile=1", kSignedIn);
  EXPECT_EQ(other.status, 200) << other.body.substr(0, 300);
  // Restarting the demo must leave the other two daemons alone.
  EXPECT_EQ(q.out().find("[quor] api daemon restarted"), std::string::npos);
  EXPECT_EQ(q.out().find("[quor] web daemon restarted"), std::string::npos);

  // The list is taken while the launcher still runs. Once it exits, its children get another
  // parent and could no longer be found from its pid.
  const auto running = descendants(q.pid());
  EXPECT_GE(running.size(), 3u);
  q.signal(SIGTERM);
  EXPECT_EQ(q.wait_exit(), 0);
  EXPECT_TRUE(q.out().ends_with("[quor] Stopped.\n")) << q.out();
  for (const pid_t pid : running) EXPECT_TRUE(process_gone(pid)) << pid;
  for (const int port : {api_, web_, demo_}) EXPECT_FALSE(port_accepts(port)) << port;
}

// The launcher prepares the home page at start: before anyone visits, the API has built the
// home model and the web keeps its copy and the page drawn from it.
TEST_F(DemoMode, TheHomePageIsPreparedBeforeTheFirstVisit) {
  QuorProcess q({.args = args(), .env = env()});
  ASSERT_TRUE(q.wait_for_output(kReady)) << q.out() << q.err();
  // The error code makes a directory that does not exist yet count as holding no files, so the
  // polling below can start before the web has written anything.
  const auto kept = [&](const std::string& extension) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "cache/demo/web-models", ec))
      if (entry.path().extension() == extension) return true;
    return false;
  };
  EXPECT_TRUE(eventually([&] { return kept(".json") && kept(".br"); }, seconds(20)));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "cache/demo/home-v1-0-cap40.json"));
  q.signal(SIGTERM);
  EXPECT_EQ(q.wait_exit(), 0);
}

// --scale and --chaos go on to the demo, which the banner names.
TEST_F(DemoMode, ScaleAndChaosGoToTheDemo) {
  QuorProcess q({.args = args({"--scale", "2", "--chaos", "3"}), .env = env()});
  ASSERT_TRUE(q.wait_for_output(kReady)) << q.out() << q.err();
  EXPECT_NE(q.out().find("  scale:       2 times the demo catalogue\n"), std::string::npos) << q.out();
  // The text stops after the movie count, leaving the rest of the demo's line unchecked. The info
  // endpoint below must report the same 840.
  ASSERT_TRUE(
      q.wait_for_output("[demo] dravel-demo: listening on " + demo_url() + " (seed 1, chaos 3, scale 2: 840 movies"))
      << q.out();
  const auto info = json_ok(http_request(demo_, "GET", "/_demo/info"));
  EXPECT_EQ(json::get(info.root(), "scale")->GetInt(), 2);
  EXPECT_EQ(json::get(*json::get(info.root(), "counts"), "movies")->GetInt(), 840);
  q.signal(SIGTERM);
  EXPECT_EQ(q.wait_exit(), 0);
}

TEST_F(DemoMode, NothingOutlivesAKilledLauncher) {
  QuorProcess q({.args = args(), .env = env()});
  ASSERT_TRUE(q.wait_for_output(kReady)) << q.out() << q.err();
  ASSERT_TRUE(eventually([&] { return port_accepts(demo_); }));
  // Collected before the kill, for the parent links are lost with the launcher. Waiting for the
  // demo's port first makes sure the demo is already among them.
  const auto running = descendants(q.pid());
  ASSERT_GE(running.size(), 3u);
  // SIGKILL cannot be caught, so the launcher gets no chance to stop its daemons; they have to end
  // without its help. The exit code expected is 128 + 9 = 137.
  q.signal(SIGKILL);
  EXPECT_EQ(q.wait_exit(), 128 + SIGKILL);
  EXPECT_TRUE(eventually(
      [&] {
        for (const pid_t pid : running)
          if (!process_gone(pid)) return false;
        return true;
      },
      seconds(5)));
  for (const pid_t pid : running)
    if (!process_gone(pid)) ::kill(pid, SIGKILL);  // a failed run leaves nothing behind either
}

// A stand-in route server that prints the settings the route daemons get, beside the real demo.
class DemoSettings : public DemoMode {
 protected:
  // Writes the script and makes it executable. The stream is a temporary, so the file is closed
  // before chmod. In the script, ${QUOR_USER_ID-unset} prints "unset" only when the variable is
  // missing and nothing when it is set but empty, which keeps those two cases apart. The final
  // exec keeps the daemon alive under the same pid.
  void SetUp() override {
    std::ofstream(server_)
        << "#!/bin/sh\n"
           "printf 'env dpimdb=%s link=%s stream=%s search=%s login=%s uid=[%s] no_proxy=%s cache=%s\\n' "
           "\"$QUOR_DPIMDB_URL\" \"$QUOR_GETLINK_BASE\" \"$QUOR_STREAMING_URL\" "
           "\"$QUOR_SEARCH_SERVICE_URL\" \"$QUOR_LOGIN_URL\" \"${QUOR_USER_ID-unset}\" \"$no_proxy\" "
           "\"$QUOR_CACHE_DIR\"\n"
           "exec sleep 60\n";
    ::chmod(server_.c_str(), 0755);
    std::filesystem::create_directories(dir_ / "routes");
  }
  // The settings line of the API daemon and the user id the demo announced.
  std::pair<std::string, std::string> run(std::vector<std::string> more_env) {
    QuorProcess q({.args = args({"--api-only", "--server-bin", server_, "--api-dir", dir_ / "routes"}),
                   .env = env(std::move(more_env))});
    EXPECT_TRUE(q.wait_for_output("[api] env ")) << q.out() << q.err();
    // The two daemons print independently, so both lines are awaited before the output is copied.
    EXPECT_TRUE(q.wait_for_output("[demo] dravel-demo: listening")) << q.out();
    // The match results point into this string, so it has to outlive them; the returned pair holds
    // copies. A search that finds nothing yields an empty string.
    const std::string out = q.out();
    std::smatch settings, demo_user;
    std::regex_search(out, settings, std::regex(R"(\[api\] (env [^\n]*))"));
    std::regex_search(out, demo_user, std::regex(R"(, user id ([^)]+)\))"));
    return {settings[1], demo_user[1]};
  }
  std::string expected(const std::string& uid, const std::string& no_proxy) const {
    const std::string url = demo_url();
    return "env dpimdb=" + url + " link=" + url + " stream=" + url + " search=" + url + " login=" + url +
           "/api/User/LogIn uid=[" + uid + "] no_proxy=" + no_proxy + " cache=" + dir_ / "cache/demo";
  }
  // The base class is built first, so dir_ exists by the time this path is made from it.
  const std::string server_ = dir_ / "standin";
};

TEST_F(DemoSettings, RoutesUseTheDemoAsEveryUpstreamAndItsAccountWithoutAnIdentity) {
  // The demo account may be another one; the launcher asks the demo for its user id.
  const auto [settings, demo_user] = run({"DRAVEL_DEMO_USER=owner@home.test"});
  // An empty id would mean the demo's line was not matched, and the comparison below would then be
  // made against "uid=[]".
  ASSERT_FALSE(demo_user.empty());
  EXPECT_EQ(settings, expected(demo_user, "127.0.0.1"));
}

TEST_F(DemoSettings, TheOwnersIdentityAndSettingsComeFirst) {
  std::filesystem::create_directories(dir_ / "data");
  std::ofstream(dir_ / "data/identity.json") << R"({"userId":"U-5","email":"me@example.com"})";
  // The stored U-5 wins over the demo's account, and the loopback address is appended to the
  // existing list after a comma.
  EXPECT_EQ(run({"no_proxy=.example.com"}).first, expected("U-5", ".example.com,127.0.0.1"));
  std::filesystem::remove(dir_ / "data/identity.json");
  EXPECT_EQ(run({"QUOR_USER_ID=", "no_proxy=localhost, 127.0.0.1"}).first, expected("", "localhost, 127.0.0.1"));
}

}  // namespace
}  // namespace quor::test
