// Telling systemd how the service is doing (Type=notify): READY=1 once both daemons answer,
// WATCHDOG=1 at half the watchdog interval while both answer, STOPPING=1 on shutdown.
// Outside systemd (no NOTIFY_SOCKET) it does nothing.
#pragma once

#include <atomic>
#include <thread>

struct NotifyPorts {
  int api_port = 0;  // 0: no API daemon
  int web_port = 0;  // 0: no web daemon
};

class ServiceNotifier {
 public:
  // Starts watching the daemons on a thread of its own when systemd listens.
  explicit ServiceNotifier(NotifyPorts ports);
  ServiceNotifier(const ServiceNotifier&) = delete;
  ServiceNotifier& operator=(const ServiceNotifier&) = delete;
  // Ends the thread.
  ~ServiceNotifier();

  // STOPPING=1; the thread ends.
  void stopping();

 private:
  void run(NotifyPorts ports);
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Whether every daemon of `ports` answers on loopback: the API's /api/ping and the web's
// /healthz with status 200.
bool daemons_answer(NotifyPorts ports);
