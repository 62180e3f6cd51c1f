// dravel-demo: a demo catalogue and test double of every upstream service dravel-quor calls.
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "demo/demo.h"
#include "demo/records.h"

namespace {

void say(const std::string& line) {
  [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, line.data(), line.size());
}

std::string default_public_url(const std::string& host, int port) {
  std::string shown = host == "0.0.0.0" ? "127.0.0.1" : host == "::" ? "::1" : host;
  if (shown.find(':') != std::string::npos) shown = "[" + shown + "]";
  return "http://" + shown + ":" + std::to_string(port);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace demo;
  const auto cl = parse_demo_command_line({argv, static_cast<std::size_t>(argc)}, std::getenv("DRAVEL_DEMO_USER"),
                                          std::getenv("DRAVEL_DEMO_PASSWORD"));
  if (cl.action == DemoCommandLine::Action::Help) {
    std::fputs(kDemoUsage, stdout);
    return 0;
  }
  if (cl.action == DemoCommandLine::Action::Fail) {
    std::fprintf(stderr, "dravel-demo: %s\n%s", cl.error.c_str(), kDemoUsage);
    return 2;
  }
  const DemoOptions& options = cl.options;
  if (cl.action == DemoCommandLine::Action::PrintUserId) {
    // The user id follows from the account alone, so a launcher can learn it up front.
    say(make_account(options.user, options.password).user_id + "\n");
    return 0;
  }

  // Stop signals are taken by one thread with sigwait; every other thread has them blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stop_signals, sig);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  const auto started = std::chrono::steady_clock::now();
  auto demo = std::make_unique<Demo>(options);
  demo->catalogue = generate_catalogue(options.seed, options.scale);
  if (options.chaos) apply_chaos_catalogue(demo->catalogue, *options.chaos);

  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };  // the server owns and deletes it
  server.set_payload_max_length(16 * 1024 * 1024);
  // cpp-httplib's default also sets SO_REUSEPORT, which would let a second demo share the
  // port silently; a port in use must be an error.
  server.set_socket_options([](int sock) {
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  const int port = options.port == 0 ? server.bind_to_any_port(options.host)
                                     : (server.bind_to_port(options.host, options.port) ? options.port : -1);
  if (port <= 0) {
    std::fprintf(stderr, "dravel-demo: cannot listen on %s:%d\n", options.host.c_str(), options.port);
    return 1;
  }

  demo->links.base = options.public_url.empty() ? default_public_url(options.host, port) : options.public_url;
  demo->links.marker_host = options.marker_host;
  demo->account = make_account(options.user, options.password);
  // Samples go into a new store only: a kept store that was emptied on purpose stays empty.
  std::error_code ec;
  const bool fresh_store = options.state_file.empty() || !std::filesystem::exists(options.state_file, ec);
  if (const auto error = demo->store.load()) {
    std::fprintf(stderr, "dravel-demo: %s\n", error->c_str());
    return 1;
  }
  if (fresh_store && !options.empty_store) seed_store(demo->store, demo->catalogue, demo->account);
  demo->home_page = home_page(demo->catalogue, demo->links);
  demo->kids_home_page = home_page(demo->catalogue, demo->links, true);

  add_request_hooks(server, *demo);
  add_catalogue_routes(server, *demo);
  add_account_routes(server, *demo);
  add_media_routes(server, *demo);
  add_control_routes(server, *demo);

  std::thread([&server, stop_signals] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    say("dravel-demo: stopping\n");
    server.stop();
  }).detach();

  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  std::string where = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
  say("dravel-demo: listening on http://" + where + ":" + std::to_string(port) + " (seed " +
      std::to_string(options.seed) + (options.chaos ? ", chaos " + std::to_string(*options.chaos) : std::string()) +
      (options.scale > 1 ? ", scale " + std::to_string(options.scale) : std::string()) + ": " +
      std::to_string(demo->catalogue.movie_count) + " movies, " + std::to_string(demo->catalogue.series_count) +
      " series, " + std::to_string(demo->catalogue.people.size()) + " people, ready in " + std::to_string(ms) +
      " ms; account " + demo->account.email + ", user id " + demo->account.user_id + ")\n");
  if (!server.listen_after_bind()) {
    std::fprintf(stderr, "dravel-demo: the server stopped with an error\n");
    return 1;
  }
  say("dravel-demo: stopped\n");
  return 0;
}
