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
#include "launcher/status.h"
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
    std::printf("  %-12s http://%s:%d\n", "web url:", web_listen_shown().c_str(), o.web_port);
  }
  if (o.demo) {
    std::printf("  %-12s %s  (demo catalogue: invented titles, not DRAVE+)\n", "demo:", demo_url(o.demo_port).c_str());
    if (o.chaos) std::printf("  %-12s seed %s  (records as a real catalogue sends them)\n", "chaos:", o.chaos->c_str());
    if (o.scale) std::printf("  %-12s %s times the demo catalogue\n", "scale:", o.scale->c_str());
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

// What a run starts from: the web password, the programs and route folders, where it keeps
// its data and cache, and whose identity it runs with.
struct RunSetup {
  std::string password;
  std::string server;
  std::string api_dir;                   // empty with --web-only
  std::string web_dir;                   // empty with --api-only
  std::optional<std::string> demo;       // the demo catalogue's program with --demo
  std::optional<std::string> demo_user;  // the demo account the routes act as
  std::string data_dir;
  std::string cache_dir;
  identity who;
};

// A run's setup, or the exit code of why it cannot start (said on stderr already).
struct ResolvedRun {
  std::optional<RunSetup> setup;
  int exit_code = 0;
};

// The web password of a run; none (after saying why) when there is none to use.
std::optional<std::string> required_password(const RunOptions& o) {
  auto password = web_password(o);
  if (password && password->empty()) {
    std::fprintf(stderr,
                 "dravel-quor: a password is required.\n"
                 "  dravel-quor -P <password>      (or --password-file <file>, or set QUOR_PASSWORD)\n"
                 "This password is what the web front asks visitors for; it is not\n"
                 "your DRAVE+ account password ('dravel-quor login' handles that).\n");
    return std::nullopt;
  }
  return password;
}

// The route server, the route folders of the daemons that run and the demo program;
// false (after saying where it looked) when one is missing.
bool find_parts(const RunOptions& o, RunSetup& setup) {
  const std::string here = exe_dir();
  const auto server = find_server(o.server_bin, here);
  if (!server) {
    std::fprintf(stderr,
                 "dravel-quor: dravel-server not found.\n  Looked next to %s and in PATH.\n"
                 "  Install it (%s) or pass --server-bin <path>.\n",
                 here.c_str(), SERVER_BUILD_HINT);
    return false;
  }
  setup.server = *server;
  if (!o.web_only && !route_dir_or_report(o.api_dir, here, "api", setup.api_dir)) return false;
  if (!o.api_only && !route_dir_or_report(o.web_dir, here, "web", setup.web_dir)) return false;
  if (o.demo && !(setup.demo = find_program(DEMO_NAME, here))) {
    std::fprintf(stderr, "dravel-quor: %s not found.\n  Looked next to %s and in PATH.\n", DEMO_NAME, here.c_str());
    return false;
  }
  return true;
}

// The data and cache folders (made when missing) and the stored identity.
void prepare_places(const RunOptions& o, RunSetup& setup) {
  setup.data_dir = launcher_data_dir(o.data_dir);
  // Cached demo replies must never be served to a run against DRAVE+, nor the other way.
  setup.cache_dir = launcher_cache_dir(o.cache_dir) + (o.demo ? "/demo" : "");
  quor_mkdir_p(setup.data_dir);
  quor_mkdir_p(setup.cache_dir);
  // Read before QUOR_DATA_DIR is exported: the stored identity lives in the default place.
  setup.who = identity_load();
}

// Without an identity of the owner's, the routes of a demo run act as the demo account;
// false (after saying so) when the demo names none.
bool find_demo_user(RunSetup& setup) {
  if (!setup.demo || setup.who.signed_in() || std::getenv("QUOR_USER_ID")) return true;
  if ((setup.demo_user = demo_user_id(*setup.demo))) return true;
  std::fprintf(stderr, "dravel-quor: %s --print-user-id gave no user id\n", setup.demo->c_str());
  return false;
}

// Everything a run needs before a daemon starts, in the order its failures are told.
ResolvedRun resolve_run(const RunOptions& o) {
  RunSetup setup;
  const auto password = required_password(o);
  if (!password) return {.setup = std::nullopt, .exit_code = 2};
  setup.password = *password;
  if (!find_parts(o, setup)) return {.setup = std::nullopt, .exit_code = 1};
  prepare_places(o, setup);
  if (!find_demo_user(setup)) return {.setup = std::nullopt, .exit_code = 1};
  return {.setup = std::move(setup)};
}

// The daemons of a run and their supervision records, in start order: the demo first, so
// the upstream is up by the time the API answers.
std::vector<DaemonRecord> add_daemons(LiveDaemons& daemons, const RunOptions& o, const RunSetup& setup) {
  std::vector<DaemonRecord> records;
  if (setup.demo) {
    // The demo checks no password: only the gates of the routes get it.
    daemons.add(demo_command(*setup.demo, o.demo_port, setup.data_dir, o.chaos, o.scale), "demo", {"QUOR_PASSWORD"});
    records.push_back({.name = "demo"});
  }
  if (!o.web_only) {
    daemons.add(server_command(setup.server, o.api_port, setup.api_dir, true, kApiRouteSeconds, access_log_settings()),
                "api");
    records.push_back({.name = "api"});
  }
  if (!o.api_only) {
    daemons.add(server_command(setup.server, o.web_port, setup.web_dir, false, kWebRouteSeconds, web_server_settings()),
                "web");
    records.push_back({.name = "web"});
  }
  return records;
}

// Starts each daemon in turn; when one cannot start, stops those already running and
// returns false.
bool start_daemons(LiveDaemons& daemons, std::vector<DaemonRecord>& records) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    int error = 0;
    const bool started = daemons.launch(i, error, [](const std::string& name, pid_t pid) {
      std::printf("[quor] %s daemon running (PID %d)\n", name.c_str(), static_cast<int>(pid));
      std::fflush(stdout);
    });
    if (!started) {
      std::fprintf(stderr, "[quor] failed to start %s daemon (error %d)\n", records[i].name.c_str(), error);
      for (std::size_t j = 0; j < i; ++j) daemons.stop(j);
      return false;
    }
    record_started(records[i], now_seconds());
  }
  return true;
}

// Where to open the site (and its home page warmed), and how to stop.
void announce_ready(const RunOptions& o, const std::string& password) {
  if (!o.api_only) {
    std::printf("[quor] Open in browser: http://localhost:%d\n", o.web_port);
    prewarm_home_page(o.web_port, password);
  }
  std::printf("[quor] Press Ctrl+C to stop.\n\n");
  std::fflush(stdout);
}

// Restarts daemons that end until a stop signal arrives.
void supervise_until_stopped(std::vector<DaemonRecord>& records, LiveDaemons& daemons) {
  while (!stop_requested()) {
    supervise_cycle(records, now_seconds(), daemons);
    std::this_thread::sleep_for(kCycle);
  }
}

}  // namespace

int cmd_run(const RunOptions& o) {
  ResolvedRun resolved = resolve_run(o);
  if (!resolved.setup) return resolved.exit_code;
  const RunSetup& setup = *resolved.setup;
  print_banner(o, setup.server, setup.api_dir, setup.web_dir, setup.data_dir, setup.cache_dir, setup.who);
  export_environment(o, setup.password, setup.data_dir, setup.cache_dir, setup.who);
  if (setup.demo) export_demo_environment(o.demo_port, setup.demo_user);

  LiveDaemons daemons([](const std::string& name, pid_t) {
    std::printf("[quor] %s daemon restarted\n", name.c_str());
    std::fflush(stdout);
  });
  std::vector<DaemonRecord> records = add_daemons(daemons, o, setup);
  install_stop_handlers(journal_line("\n[quor] Shutting down...\n", "<6>[quor] Shutting down...\n"));
  if (!start_daemons(daemons, records)) return 1;
  announce_ready(o, setup.password);
  ServiceNotifier notifier({.api_port = o.web_only ? 0 : o.api_port, .web_port = o.api_only ? 0 : o.web_port});
  supervise_until_stopped(records, daemons);

  notifier.stopping();
  for (std::size_t i = 0; i < records.size(); ++i) daemons.stop(i);
  std::printf("[quor] Stopped.\n");
  std::fflush(stdout);
  return 0;
}
