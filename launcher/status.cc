/*
 * Asks both daemons for a page and prints a line for each, then the stored identity and, when the
 * web daemon answers, the address to open. Both probes end in probe_http_at, whose optional
 * separates no answer from an answer without a readable status, so callers test its presence and
 * not its number. QUOR_WEB_LISTEN is used in two forms, one to connect to and one to show.
 */
#include "launcher/status.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/env.h"
#include "common/loopback_http.h"
#include "launcher/commands.h"
#include "launcher/identity.h"

namespace {

// A reply shorter than this counts as no answer.
constexpr std::size_t kUpBytes = 5;

}  // namespace

std::optional<int> probe_http(int port, const char* path, std::string_view extra_headers, int seconds) {
  return probe_http_at("127.0.0.1", port, path, extra_headers, seconds);
}

std::string web_probe_host() {
  const std::string listen = env_text("QUOR_WEB_LISTEN");
  return listen.empty() || listen == "0.0.0.0" || listen == "::" ? "127.0.0.1" : listen;
}

std::string web_listen_shown() {
  const std::string listen = env_text("QUOR_WEB_LISTEN");
  if (listen.empty()) return "0.0.0.0";
  return listen.find(':') == std::string::npos ? listen : "[" + listen + "]";
}

std::optional<int> probe_http_at(const std::string& host, int port, const char* path, std::string_view extra_headers,
                                 int seconds) {
  // The Host header needs brackets around an IPv6 address, so ::1 becomes [::1]; the connection
  // itself takes the bare address.
  const std::string name = host.find(':') == std::string::npos ? host : "[" + host + "]";
  const std::string request = std::string("GET ") + path + " HTTP/1.0\r\nHost: " + name + "\r\nConnection: close\r\n" +
                              std::string(extra_headers) + "\r\n";
  const auto reply = loopback_exchange({host, port}, request, seconds, LoopbackRead::status_line);
  if (!reply || reply->size() < kUpBytes) return std::nullopt;
  const auto space = reply->find(' ');
  if (space == std::string::npos) return 0;
  // In "HTTP/1.1 200 OK" the first space is at index 8, and strtol stops at the next one, giving
  // 200.
  const long code = std::strtol(reply->c_str() + space + 1, nullptr, 10);  // saturates, unlike atoi
  return static_cast<int>(std::clamp(code, long{INT_MIN}, long{INT_MAX}));
}

int cmd_status(int api_port, int web_port) {
  const auto api = probe_http(api_port, "/api/ping");
  const auto web = probe_http_at(web_probe_host(), web_port, "/");
  std::printf("api  127.0.0.1:%-5d %s", api_port, api ? "up" : "DOWN");
  if (api) std::printf("   (HTTP %d)", *api);
  std::printf("\n");
  std::printf("web  %s:%-5d   %s", web_listen_shown().c_str(), web_port, web ? "up" : "DOWN");
  if (web) std::printf("   (HTTP %d)", *web);
  std::printf("\n");
  const identity rec = identity_load();
  if (rec.signed_in()) {
    std::printf("identity: %s\n", rec.user_id.c_str());
  } else {
    std::printf("identity: (none -- run 'dravel-quor login')\n");
  }
  if (web) std::printf("\nOpen in browser: http://localhost:%d\n", web_port);
  // A missing identity does not change the exit code; only the two probes do.
  return api && web ? 0 : 1;
}
