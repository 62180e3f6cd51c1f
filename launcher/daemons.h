// The launcher's daemons as they run: the route server's command line for each, and the
// process and output pump behind each supervision record.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/platform.h"
#include "launcher/pump.h"
#include "launcher/supervisor.h"

// How long a route may run before its server kills it. An API route's upstream calls are
// over within its budget (12 s unless set otherwise) and a waiting home build within the
// same again, so a route that runs far past that is stuck: killing it frees its slot
// rather than letting a slow upstream fill them all. Web routes wait on the API.
inline constexpr int kApiRouteSeconds = 30;
inline constexpr int kWebRouteSeconds = 300;

// The command line of one daemon; `loopback_only` adds the API's address whitelist, and
// `settings` more SERVER_ pairs.
std::vector<std::string> server_command(const std::string& server, int port, const std::string& route_dir,
                                        bool loopback_only, int route_seconds,
                                        const std::vector<std::string>& settings = {});

// The web daemon's own settings from the launcher's environment (where the configuration
// files' settings are by now): QUOR_TRUSTED_PROXIES as SERVER_TRUSTED_PROXIES and
// QUOR_WEB_LISTEN as SERVER_LISTEN, and the SERVER_ limits an owner may set.
std::vector<std::string> web_server_settings();
// Both daemons' access-log settings from the launcher's environment: QUOR_ACCESS_LOG as
// SERVER_ACCESS_LOG and QUOR_ACCESS_LOG_HEALTH as SERVER_ACCESS_LOG_HEALTH.
std::vector<std::string> access_log_settings();

// Told when a daemon has started, before any of its output is printed.
using DaemonAnnounce = std::function<void(const std::string& name, pid_t pid)>;

class LiveDaemons : public DaemonControl {
 public:
  // `on_restart` announces the restarts supervision asks for.
  explicit LiveDaemons(DaemonAnnounce on_restart) : on_restart_(std::move(on_restart)) {}
  // `hidden`: variables of the launcher's environment the daemon does not get.
  void add(std::vector<std::string> argv, std::string name, std::vector<std::string> hidden = {});

  // Starts daemon `i`, calls `announce`, then starts its output pump; `error` receives
  // errno when the daemon cannot be started.
  bool launch(std::size_t i, int& error, const DaemonAnnounce& announce);
  bool start(std::size_t i) override;
  // True when daemon `i` is not running; a daemon found ended is logged with its exit code
  // or signal.
  bool exited(std::size_t i) override;
  // Stops daemon `i` (SIGTERM, then SIGKILL after 2 s) when it runs.
  void stop(std::size_t i);

 private:
  struct slot {
    std::vector<std::string> argv;
    std::string name;
    std::vector<std::string> hidden;
    std::optional<DaemonProcess> process;
    std::unique_ptr<OutputPump> pump;        // its standard output
    std::unique_ptr<OutputPump> error_pump;  // its standard error, at error priority
  };
  static void release(slot& s);

  DaemonAnnounce on_restart_;
  std::vector<slot> slots_;
};
