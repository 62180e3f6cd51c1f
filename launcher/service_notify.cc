/*
 * Polls the daemons from a background thread and reports their state to systemd. The thread waits
 * for both to answer, reports readiness, then ends or goes on pinging the watchdog. The atomic
 * done_ is what stopping() and the destructor use to end it.
 */
#include "launcher/service_notify.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/status.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kStartPoll{200};
constexpr milliseconds kSleepStep{100};

bool answers(const std::string& host, int port, const char* path) {
  if (port == 0) return true;
  const auto status = probe_http_at(host, port, path);
  return status && *status == 200;
}

}  // namespace

bool daemons_answer(NotifyPorts ports) {
  return answers("127.0.0.1", ports.api_port, "/api/ping") && answers(web_probe_host(), ports.web_port, "/healthz");
}

ServiceNotifier::ServiceNotifier(NotifyPorts ports) {
  const char* socket = std::getenv("NOTIFY_SOCKET");
  if (!socket || !*socket) return;
  thread_ = std::thread(&ServiceNotifier::run, this, ports);
}

ServiceNotifier::~ServiceNotifier() {
  done_ = true;
  if (thread_.joinable()) thread_.join();
}

void ServiceNotifier::stopping() {
  // Joining first means no READY or WATCHDOG message can follow STOPPING. The destructor then
  // finds nothing left to join.
  done_ = true;
  if (thread_.joinable()) thread_.join();
  sd_notify(0, "STOPPING=1\nSTATUS=Stopping the daemons");
}

void ServiceNotifier::run(NotifyPorts ports) {
  // Sleeps up to `span`, waking early when the launcher stops.
  auto pause = [this](milliseconds span) {
    // Short steps let a join return within about 100 ms of done_ being set, unless a probe is
    // running.
    const auto until = std::chrono::steady_clock::now() + span;
    while (!done_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(kSleepStep);
  };
  while (!done_ && !daemons_answer(ports)) pause(kStartPoll);
  if (done_) return;
  sd_notify(0, "READY=1\nSTATUS=Serving: the API and the web answer");

  std::uint64_t watchdog_usec = 0;
  if (sd_watchdog_enabled(0, &watchdog_usec) <= 0 || watchdog_usec == 0) return;
  // Dividing microseconds by 2000 gives half the interval in milliseconds: 30000000 becomes 15000.
  // The floor of 1 keeps tiny intervals from spinning without a pause.
  const milliseconds interval(std::max<std::uint64_t>(watchdog_usec / 2000, 1));
  while (!done_) {
    // A daemon that does not answer withholds the ping; systemd then restarts the service.
    if (daemons_answer(ports)) sd_notify(0, "WATCHDOG=1");
    pause(interval);
  }
}
