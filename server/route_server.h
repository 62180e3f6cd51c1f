// The route server: httplib parses the requests and writes the responses; this class turns
// each request into one run of a route executable and its output into the response.
//
// Connections come from our own Listener rather than httplib's, so that every read and
// write goes through ClientConnection and its limits.
#pragma once

#include <atomic>
#include <string>

#include <httplib.h>

#include "server/client_connection.h"
#include "server/options.h"
#include "server/route_env.h"
#include "server/route_path.h"
#include "server/route_slots.h"

class RouteServer : private httplib::Server {
 public:
  static constexpr std::size_t kMaxBody = 8 * 1024 * 1024;
  static constexpr std::size_t kMaxAnswer = 32 * 1024 * 1024;
  static constexpr auto kSlotWait = std::chrono::seconds(10);

  RouteServer(const ServerOptions& options, char* const* server_env);

  // Serves one request whose head has arrived on `connection`; true when the connection
  // may carry another request. `last` closes it after this one.
  bool serve(ClientConnection& connection, bool last);
  // Refuses new route runs and ends the current connections after their answer.
  void stop();
  RouteSlots& slots() { return slots_; }

 private:
  using ContentReader = httplib::ContentReader;

  void answer(const httplib::Request& req, httplib::Response& res, const ContentReader* reader);
  HandlerResponse check_request(const httplib::Request& req, httplib::Response& res);
  void run(const httplib::Request& req, httplib::Response& res, const std::string& executable, const std::string& body,
           bool has_body);
  void log(const httplib::Request& req, const httplib::Response& res);

  const ServerOptions& options_;
  RouteDirectory routes_;
  RouteEnvironment env_;
  RouteSlots slots_;
  std::atomic<bool> stopping_{false};
};
