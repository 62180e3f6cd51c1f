// Home model build benchmark: a cold build (no cache files) from the realistic home page
// fixture grown until the basics fetch list reaches its 1,200-id cap, with every basics
// request answered by an in-process upstream test server after 50 ms. Each build runs in
// a fresh process linked like a route (home_build_once, next to this program), so the
// figures include starting it and loading libcurl; wall time is taken around the process,
// CPU time (user + system) from its rusage.
//
//   home_build [runs]          print wall and CPU time per configuration
//   home_build --write-model DIR CAP   build the realistic model into DIR (for home_rate)
//   home_build --warm DIR      fill DIR with the raw page and chunk files of the large page;
//                              then QUOR_CACHE_DIR=DIR QUOR_MAX_ROWS=40 home_build_once
//                              builds offline (for profiling)
//   home_build --free-port     print a free loopback port
#include <spawn.h>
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

#include "catalog/catalog_test.h"
#include "catalog/home.h"
#include "curl_loader.h"
#include "route_server.h"

extern char** environ;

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

struct Run {
  double wall_ms;
  double cpu_ms;
  int status;
};

Run run_once(const std::string& once, const std::vector<std::string>& settings) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), settings.begin(), settings.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(once.c_str()), nullptr};

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, once.c_str(), nullptr, nullptr, argv, envp.data()) != 0) std::exit(2);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  return {wall, cpu, status};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int bench(const std::string& once, int runs) {
  quor::test::TempDir dir("quor-bench-home");
  quor::test::UpstreamServer up;
  const std::string page = grown_homepage();

  struct Config {
    const char* name;
    std::vector<std::string> settings;
    bool warm = false;  // keep the raw page and chunk files of the first run
  };
  const Config configs[] = {
      {"defaults (30 ids per chunk, 4 workers)", {}},
      {"8 workers", {"QUOR_PARALLEL=8"}},
      {"8 workers, 50 ids per chunk", {"QUOR_PARALLEL=8", "QUOR_BASICS_CHUNK=50"}},
      {"warm: page and chunks from cache files", {}, true},
  };
  std::printf("home model build, cold, basics answered after %lld ms, fetch list %d ids, %d runs each\n",
              static_cast<long long>(BASICS_DELAY.count()), FETCH_CAP, runs);
  for (const Config& c : configs) {
    std::vector<std::string> settings = {"QUOR_CACHE_DIR=" + dir.path(), "QUOR_DPIMDB_URL=" + up.url(),
                                         "no_proxy=127.0.0.1", "QUOR_MAX_ROWS=40"};
    settings.insert(settings.end(), c.settings.begin(), c.settings.end());
    std::vector<double> wall, cpu;
    std::size_t requests = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(e.path());
    if (c.warm && run_once(once, settings).status != 0) return 1;
    for (int i = 0; i < runs; ++i) {
      if (!c.warm)
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(e.path());
      up.reset();
      up.on("/api/AAA/GetHomePage", {.body = page});
      up.on_call("/api/AAA/GetMovieBasics", [](const quor::test::UpstreamRequest& r) {
        return quor::test::UpstreamAnswer{.body = quor::test::fake_basics_reply(r.query), .delay = BASICS_DELAY};
      });
      const Run r = run_once(once, settings);
      if (r.status != 0) {
        std::fprintf(stderr, "build failed (%d)\n", r.status);
        return 1;
      }
      wall.push_back(r.wall_ms);
      cpu.push_back(r.cpu_ms);
      requests = up.count("/api/AAA/GetMovieBasics") + up.count("/api/AAA/GetHomePage");
    }
    std::printf("  %-40s wall %6.1f ms (min %6.1f)   cpu %5.1f ms (min %5.1f)   %zu upstream requests\n", c.name,
                median(wall), *std::min_element(wall.begin(), wall.end()), median(cpu),
                *std::min_element(cpu.begin(), cpu.end()), requests);
  }
  std::printf("  goal: wall under %lld ms, cpu under 50 ms\n", static_cast<long long>(4 * BASICS_DELAY.count() + 30));
  return 0;
}

int warm(const std::string& once, const std::string& cache_dir) {
  quor::test::UpstreamServer up;
  up.on("/api/AAA/GetHomePage", {.body = grown_homepage()});
  quor::test::serve_fake_basics(up);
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
  if (mode == "--load-curl") return quor_curl() ? 0 : 1;
  if (mode == "--free-port") return std::printf("%d\n", quor::test::free_port()) < 0;
  const std::string once =
      std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/home_build_once";
  if (mode == "--warm" && argc > 2) return warm(once, argv[2]);
  if (mode == "--write-model" && argc > 3) return write_model(argv[2], std::atoi(argv[3]));
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  return bench(once, runs);
}
