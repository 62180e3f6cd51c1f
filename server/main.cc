// dravel-server: serves a directory of route executables over HTTP, one process per request.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <thread>

#include "server/access_log.h"
#include "server/descriptor_budget.h"
#include "server/listener.h"
#include "server/metrics.h"
#include "server/options.h"
#include "server/route_process.h"
#include "server/route_server.h"

extern char** environ;

namespace {

// Connections open at once, before the descriptor limit has its say.
constexpr std::size_t kMaxOpen = 512;

void say(const std::string& line) { [[maybe_unused]] auto ignored = ::write(STDOUT_FILENO, line.data(), line.size()); }

// Route pipes must never land on 0, 1 or 2, where a route would mistake them.
void hold_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
}

}  // namespace

int main(int argc, char** argv) {
  hold_standard_descriptors();
  const auto cl = parse_command_line({argv, static_cast<std::size_t>(argc)});
  if (cl.action == CommandLine::Action::Help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (cl.action == CommandLine::Action::Fail) {
    std::fprintf(stderr, "dravel-server: %s\n%s", cl.error.c_str(), kUsage);
    return 2;
  }
  auto options = cl.options;
  access_log_configure(options.access_log_json, options.access_log_health);

  // Fit the limits to the descriptors we may open, so that overload shows as a refusal.
  const auto descriptors = raise_descriptor_limit();
  ListenerLimits limits;
  limits.max_peer_connections = static_cast<std::size_t>(options.max_peer_connections);
  limits.max_peer_requests = static_cast<std::size_t>(options.max_peer_requests);
  limits.max_body = RouteServer::kMaxBody;
  limits.trusted_proxies = options.trusted_proxies;
  const auto budget = fit_to_descriptors(descriptors, options.max_routes, kMaxOpen);
  if (budget.routes < options.max_routes || budget.open < kMaxOpen) {
    say("dravel-server: " + std::to_string(descriptors) + " descriptors allow " + std::to_string(budget.routes) +
        " routes and " + std::to_string(budget.open) + " connections at once\n");
  }
  options.max_routes = budget.routes;
  limits.max_open = budget.open;
  // A server only loopback peers may use need not be reachable from anywhere else.
  const std::string address = !options.listen.empty()             ? options.listen
                              : options.whitelist.only_loopback() ? "127.0.0.1"
                                                                  : "0.0.0.0";

  // Signals are taken by one thread with sigwait; every other thread (and the route
  // processes, until they drop the mask) has them blocked. SIGPIPE stays blocked so that
  // a vanished client or route shows as EPIPE.
  sigset_t signals;
  sigemptyset(&signals);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaddset(&signals, sig);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    Listener listener(address, options.port, options.whitelist, limits);
    RouteServer server(options, environ);
    ServerMetrics::instance().set_gauges([&listener] { return listener.open_connections(); },
                                         [&server] { return static_cast<std::size_t>(server.slots().in_use()); },
                                         static_cast<std::size_t>(server.slots().count()));

    // Stops everything on the first stop signal. When the server ends for another reason,
    // main sends the signal itself so that this thread ends too.
    std::thread stopper([&listener, &server] {
      sigset_t stop_signals;
      sigemptyset(&stop_signals);
      for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stop_signals, sig);
      int sig = 0;
      sigwait(&stop_signals, &sig);
      server.stop();
      RouteRegistry::instance().kill_all();
      listener.stop();
    });

    const std::string shown = address.find(':') == std::string::npos ? address : "[" + address + "]";
    say("dravel-server: listening on " + shown + ":" + std::to_string(listener.port()) + ", routes in " +
        options.script_dir + "\n");
    listener.run(options.max_connections, [&server](ClientConnection& c, bool last) { return server.serve(c, last); });
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    ServerMetrics::instance().set_gauges({}, {}, 0);  // the listener and server go now
    say("dravel-server: stopped\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dravel-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
