// dravel-quor without a sub-command: find the parts, start the API and web daemons (and
// the demo catalogue with --demo), keep them running, and stop them all on a stop signal.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "common/files.h"
#include "launcher/commands.h"
#include "launcher/daemons.h"
#include "launcher/demo_mode.h"
#include "launcher/identity.h"
#include "launcher/journal.h"
#include "launcher/locate.h"
#include "launcher/platform.h"
#include "launcher/prewarm.h"
#include "launcher/service_notify.h"
#include "launcher/settings.h"
#include "launcher/supervisor.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kCycle{200};

long long now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The web password (see find_password). None (after saying why) when a password file
// cannot be used.
std::optional<std::string> web_password(const RunOptions& o) {
  auto found = find_password(o);
  if (!found.password) std::fprintf(stderr, "dravel-quor: %s\n", found.error.c_str());
  return found.password;
}

// The route directory of one kind, given or searched; false (after saying where it looked)
// when there is none.
bool route_dir_or_report(const std::optional<std::string>& given, const std::string& here, const char* kind,
                         std::string& dir) {
  auto found = given ? given : find_route_dir(here, kind);
  if (!found) {
    std::fprintf(stderr,
                 "dravel-quor: dravel-quor-%s routes not found.\n"
                 "  Looked in %s/%s, %s/dravel-quor-%s, /codebases/dravel-quor-%s.\n"
                 "  Pass --%s-dir <dir>.\n",
                 kind, here.c_str(), kind, here.c_str(), kind, kind, kind);
    return false;
  }
  dir = std::move(*found);
  return true;
}

void print_banner(const RunOptions& o, const std::string& server, const std::string& api_dir,
                  const std::string& web_dir, const std::string& data_dir, const std::string& cache_dir,
                  const identity& who) {
  std::printf("\n  DRAVE+ (self-hosted) v%s\n", QUOR_VERSION);
  std::printf("  %-12s %s\n", "server:", server.c_str());
  if (!o.web_only) std::printf("  %-12s %s  (%d routes)\n", "api:", api_dir.c_str(), count_routes(api_dir));
  if (o.api_only) {
    std::printf("  %-12s http://127.0.0.1:%d  (loopback only)\n", "api url:", o.api_port);
  } else {
    std::printf("  %-12s %s  (%d routes)\n", "web:", web_dir.c_str(), count_routes(web_dir));
    std::printf("  %-12s http://127.0.0.1:%d  (loopback only)\n", "api url:", o.api_port);
    std::printf("  %-12s http://0.0.0.0:%d\n", "web url:", o.web_port);
  }
  if (o.demo) {
    std::printf("  %-12s %s  (demo catalogue: invented titles, not DRAVE+)\n", "demo:", demo_url(o.demo_port).c_str());
    if (o.chaos) std::printf("  %-12s seed %s  (records as a real catalogue sends them)\n", "chaos:", o.chaos->c_str());
  }
  std::printf("  %-12s %s\n", "data:", data_dir.c_str());
  std::printf("  %-12s %s\n", "cache:", cache_dir.c_str());
  const std::string who_text = !who.signed_in()    ? "(none - run 'dravel-quor login' for watchlist/profiles)"
                               : who.email.empty() ? who.user_id
                                                   : who.email;
  std::printf("  %-12s %s\n\n", "identity:", who_text.c_str());
}

void export_environment(const RunOptions& o, const std::string& password, const std::string& data_dir,
                        const std::string& cache_dir, const identity& who) {
  ::setenv("QUOR_AUTH", "password", 1);
  ::setenv("QUOR_PASSWORD", password.c_str(), 1);
  ::setenv("QUOR_API_URL", ("http://127.0.0.1:" + std::to_string(o.api_port)).c_str(), 1);
  ::setenv("QUOR_DATA_DIR", data_dir.c_str(), 1);
  ::setenv("QUOR_CACHE_DIR", cache_dir.c_str(), 1);
  // A value already set, even an empty one, is the owner's choice.
  if (who.signed_in()) ::setenv("QUOR_USER_ID", who.user_id.c_str(), 0);
}

}  // namespace

int cmd_run(const RunOptions& o) {
  const auto given = web_password(o);
  if (!given) return 2;
  const std::string& password = *given;
  if (password.empty()) {
    std::fprintf(stderr,
                 "dravel-quor: a password is required.\n"
                 "  dravel-quor -P <password>      (or --password-file <file>, or set QUOR_PASSWORD)\n"
                 "This password is what the web front asks visitors for; it is not\n"
                 "your DRAVE+ account password ('dravel-quor login' handles that).\n");
    return 2;
  }

  const std::string here = exe_dir();
  const auto server = find_server(o.server_bin, here);
  if (!server) {
    std::fprintf(stderr,
                 "dravel-quor: dravel-server not found.\n  Looked next to %s and in PATH.\n"
                 "  Install it (%s) or pass --server-bin <path>.\n",
                 here.c_str(), SERVER_BUILD_HINT);
    return 1;
  }
  std::string api_dir, web_dir;
  if (!o.web_only && !route_dir_or_report(o.api_dir, here, "api", api_dir)) return 1;
  if (!o.api_only && !route_dir_or_report(o.web_dir, here, "web", web_dir)) return 1;
  std::optional<std::string> demo;
  if (o.demo && !(demo = find_program(DEMO_NAME, here))) {
    std::fprintf(stderr, "dravel-quor: %s not found.\n  Looked next to %s and in PATH.\n", DEMO_NAME, here.c_str());
    return 1;
  }

  const std::string data_dir = launcher_data_dir(o.data_dir);
  // Cached demo replies must never be served to a run against DRAVE+, nor the other way.
  const std::string cache_dir = launcher_cache_dir(o.cache_dir) + (o.demo ? "/demo" : "");
  quor_mkdir_p(data_dir);
  quor_mkdir_p(cache_dir);
  // Read before QUOR_DATA_DIR is exported: the stored identity lives in the default place.
  const identity who = identity_load();
  // Without an identity of the owner's, the routes act as the demo account.
  std::optional<std::string> demo_user;
  if (demo && !who.signed_in() && !std::getenv("QUOR_USER_ID") && !(demo_user = demo_user_id(*demo))) {
    std::fprintf(stderr, "dravel-quor: %s --print-user-id gave no user id\n", demo->c_str());
    return 1;
  }
  print_banner(o, *server, api_dir, web_dir, data_dir, cache_dir, who);
  export_environment(o, password, data_dir, cache_dir, who);
  if (demo) export_demo_environment(o.demo_port, demo_user);

  LiveDaemons daemons([](const std::string& name, pid_t) {
    std::printf("[quor] %s daemon restarted\n", name.c_str());
    std::fflush(stdout);
  });
  std::vector<DaemonRecord> records;
  // The demo starts first, so the upstream is up by the time the API answers.
  if (demo) {
    daemons.add(demo_command(*demo, o.demo_port, data_dir, o.chaos), "demo");
    records.push_back({.name = "demo"});
  }
  if (!o.web_only) {
    daemons.add(server_command(*server, o.api_port, api_dir, true, kApiRouteSeconds), "api");
    records.push_back({.name = "api"});
  }
  if (!o.api_only) {
    daemons.add(server_command(*server, o.web_port, web_dir, false, kWebRouteSeconds), "web");
    records.push_back({.name = "web"});
  }

  install_stop_handlers(journal_line("\n[quor] Shutting down...\n", "<6>[quor] Shutting down...\n"));
  for (std::size_t i = 0; i < records.size(); ++i) {
    int error = 0;
    const bool started = daemons.launch(i, error, [](const std::string& name, pid_t pid) {
      std::printf("[quor] %s daemon running (PID %d)\n", name.c_str(), static_cast<int>(pid));
      std::fflush(stdout);
    });
    if (!started) {
      std::fprintf(stderr, "[quor] failed to start %s daemon (error %d)\n", records[i].name.c_str(), error);
      for (std::size_t j = 0; j < i; ++j) daemons.stop(j);
      return 1;
    }
    record_started(records[i], now_seconds());
  }
  if (!o.api_only) {
    std::printf("[quor] Open in browser: http://localhost:%d\n", o.web_port);
    prewarm_home_page(o.web_port, password);
  }
  std::printf("[quor] Press Ctrl+C to stop.\n\n");
  std::fflush(stdout);
  ServiceNotifier notifier({.api_port = o.web_only ? 0 : o.api_port, .web_port = o.api_only ? 0 : o.web_port});

  while (!stop_requested()) {
    supervise_cycle(records, now_seconds(), daemons);
    std::this_thread::sleep_for(kCycle);
  }

  notifier.stopping();
  for (std::size_t i = 0; i < records.size(); ++i) daemons.stop(i);
  std::printf("[quor] Stopped.\n");
  std::fflush(stdout);
  return 0;
}
