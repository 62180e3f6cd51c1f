// Home model build benchmark: cold builds (no cache files) from the realistic home page
// fixture grown until the basics fetch list reaches its 1,200-id cap, with every basics
// request answered by an upstream test server after 50 ms. The test server runs in a
// process of its own, so the CPU figures are the builds' alone:
// - in a fresh process per build, linked like a route (home_build_once, next to this
//   program): what a route pays, starting the process and loading libcurl included;
//   wall time around the process, CPU time (user + system) from its rusage;
// - in this process, libcurl loaded once: the build's own work.
//
//   home_build [runs]          print wall and CPU time per configuration
//   home_build --warm DIR      fill DIR with the raw page and chunk files of the large page;
//                              then QUOR_CACHE_DIR=DIR QUOR_MAX_ROWS=40 home_build_once
//                              builds offline (for profiling)
//   home_build --write-model DIR CAP   build the realistic model into DIR (for home_rate)
//   home_build --free-port     print a free loopback port
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "api/catalog/home.h"
#include "tests/support/catalog_fixture.h"
#include "tests/support/child_args.h"
#include "tests/support/route_server.h"

using namespace quor::api;

namespace json = quor::json;

namespace {

constexpr int FETCH_CAP = 1200;
constexpr auto BASICS_DELAY = std::chrono::milliseconds(50);

// The fixture with 17 more curated lists of 40 fresh titles each; with QUOR_MAX_ROWS at 40
// the rows then ask for far more than 1,200 ids, so the fetch list stops at its cap.
std::string grown_homepage() {
  auto page = json::Doc::parse(quor::test::read_fixture("homepage.json"));
  if (!page) std::exit(2);
  json::Value& list = page->root()["List"];
  int next = 5000000;
  for (int row = 0; row < 17; ++row) {
    std::string ids;
    for (int i = 0; i < 40; ++i) ids += (i ? "," : "") + std::string("tt") + std::to_string(next++);
    json::Value entry(rapidjson::kObjectType);
    json::add(entry, "Id", "Extra list " + std::to_string(row + 1), page->alloc());
    json::add(entry, "Value", ids, page->alloc());
    list.PushBack(entry, page->alloc());
  }
  return json::write(page->root()).value();
}

// The upstream test server in a child process, forked before this process starts any
// thread; it ends when this object goes away (or this process dies).
class UpstreamProcess {
 public:
  UpstreamProcess(const std::string& page, std::chrono::milliseconds basics_delay) {
    int ready[2], hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0) std::exit(2);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(ready[0]);
      ::close(hold[1]);
      serve(page, basics_delay, ready[1], hold[0]);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    hold_ = hold[1];
    char buf[64] = {};
    const ssize_t n = ::read(ready[0], buf, sizeof buf - 1);
    ::close(ready[0]);
    if (n <= 0) std::exit(2);
    url_.assign(buf, static_cast<std::size_t>(n));
  }
  ~UpstreamProcess() {
    ::close(hold_);
    ::waitpid(pid_, nullptr, 0);
  }
  UpstreamProcess(const UpstreamProcess&) = delete;
  UpstreamProcess& operator=(const UpstreamProcess&) = delete;

  const std::string& url() const { return url_; }

 private:
  [[noreturn]] static void serve(const std::string& page, std::chrono::milliseconds delay, int ready, int hold) {
    {
      quor::test::UpstreamServer up;
      up.on("/api/AAA/GetHomePage", {.body = page});
      up.on_call("/api/AAA/GetMovieBasics", [delay](const quor::test::UpstreamRequest& r) {
        return quor::test::UpstreamAnswer{.body = quor::test::fake_basics_reply(r.query), .delay = delay};
      });
      const std::string url = up.url();
      if (::write(ready, url.data(), url.size()) < 0) ::_exit(2);
      ::close(ready);
      char byte;
      while (::read(hold, &byte, 1) > 0) {
      }
    }
    ::_exit(0);
  }

  pid_t pid_ = -1;
  int hold_ = -1;
  std::string url_;
};

struct Run {
  double wall_ms;
  double cpu_ms;
  int status;
};

double cpu_ms(const rusage& u) {
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

Run run_once(const std::string& once, const std::vector<std::string>& settings) {
  std::vector<std::string> env = quor::test::environment_plus(settings);
  std::vector<char*> envp = quor::test::c_array(env);
  char* argv[] = {const_cast<char*>(once.c_str()), nullptr};

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, once.c_str(), nullptr, nullptr, argv, envp.data()) != 0) std::exit(2);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return {wall, cpu_ms(usage), status};
}

// One build in this process, the settings applied to its environment.
Run run_here(const std::vector<std::string>& settings) {
  for (const std::string& s : settings) {
    const auto eq = s.find('=');
    ::setenv(s.substr(0, eq).c_str(), s.substr(eq + 1).c_str(), 1);
  }
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  const bool ok = home_rebuild(0, 0).ok;
  const auto wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  getrusage(RUSAGE_SELF, &after);
  return {wall, cpu_ms(after) - cpu_ms(before), ok ? 0 : 1};
}

void empty(const std::string& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int bench(const std::string& once, int runs) {
  UpstreamProcess up(grown_homepage(), BASICS_DELAY);
  quor::test::TempDir dir("quor-bench-home");

  struct Config {
    const char* name;
    std::vector<std::string> settings;
    bool warm = false;  // keep the raw page and chunk files of a first build
    bool here = false;  // build in this process
  };
  const Config configs[] = {
      {"defaults (30 ids per chunk, 4 workers)", {}},
      {"8 workers", {"QUOR_PARALLEL=8"}},
      {"8 workers, 50 ids per chunk", {"QUOR_PARALLEL=8", "QUOR_BASICS_CHUNK=50"}},
      {"warm: page and chunks from cache files", {}, true},
      {"in one process, defaults", {}, false, true},
      {"in one process, warm", {}, true, true},
  };
  std::printf(
      "home model build, cold, basics answered after %lld ms, fetch list %d ids (40 chunks of 30), "
      "%d runs each\n",
      static_cast<long long>(BASICS_DELAY.count()), FETCH_CAP, runs);
  for (const Config& c : configs) {
    // The configuration's own settings come first: the first of two equal names counts.
    std::vector<std::string> settings = c.settings;
    for (const char* fallback : {"QUOR_PARALLEL=4", "QUOR_BASICS_CHUNK=30"}) {
      const std::string name = std::string(fallback).substr(0, std::string(fallback).find('=') + 1);
      if (std::none_of(settings.begin(), settings.end(), [&](const std::string& s) { return s.starts_with(name); }))
        settings.push_back(fallback);
    }
    settings.insert(settings.end(), {"QUOR_CACHE_DIR=" + dir.path(), "QUOR_DPIMDB_URL=" + up.url(),
                                     "no_proxy=127.0.0.1", "QUOR_MAX_ROWS=40"});
    auto run = [&] { return c.here ? run_here(settings) : run_once(once, settings); };
    empty(dir.path());
    if ((c.warm || c.here) && run().status != 0) return 1;  // fills the files, loads libcurl
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
      if (!c.warm) empty(dir.path());
      const Run r = run();
      if (r.status != 0) {
        std::fprintf(stderr, "build failed (%d)\n", r.status);
        return 1;
      }
      wall.push_back(r.wall_ms);
      cpu.push_back(r.cpu_ms);
    }
    std::printf("  %-40s wall %6.1f ms (min %6.1f)   cpu %5.1f ms (min %5.1f)\n", c.name, median(wall),
                *std::min_element(wall.begin(), wall.end()), median(cpu), *std::min_element(cpu.begin(), cpu.end()));
  }
  std::printf("  goal: wall under %lld ms, cpu under 50 ms\n", static_cast<long long>(4 * BASICS_DELAY.count() + 30));
  return 0;
}

int warm(const std::string& once, const std::string& cache_dir) {
  UpstreamProcess up(grown_homepage(), std::chrono::milliseconds(0));
  return run_once(once, {"QUOR_CACHE_DIR=" + cache_dir, "QUOR_DPIMDB_URL=" + up.url(), "no_proxy=127.0.0.1",
                         "QUOR_MAX_ROWS=40"})
      .status;
}

// Builds the realistic model for the request-rate benchmark, with an upstream that answers at once.
int write_model(const std::string& cache_dir, int cap) {
  ::setenv("QUOR_CACHE_DIR", cache_dir.c_str(), 1);
  quor::test::UpstreamServer up;
  ::setenv("QUOR_DPIMDB_URL", up.url().c_str(), 1);
  ::setenv("no_proxy", "127.0.0.1", 1);
  up.on("/api/AAA/GetHomePage", {.body = quor::test::read_fixture("homepage.json")});
  quor::test::serve_fake_basics(up);
  const HomeRebuild rebuilt = home_rebuild(0, cap);
  if (!rebuilt.ok) std::fprintf(stderr, "%s\n", rebuilt.message.c_str());
  return rebuilt.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--free-port") return std::printf("%d\n", quor::test::free_port()) < 0;
  if (mode == "--write-model" && argc > 3) return write_model(argv[2], std::atoi(argv[3]));
  const std::string once = std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/home_build_once";
  if (mode == "--warm" && argc > 2) return warm(once, argv[2]);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  return bench(once, runs);
}
