// GET /healthz: is the site up? Answered without sign-in and without asking the upstream
// services: 200 when the API answers /api/ping, else 503 with the reason, both as one line
// of plain text that nobody caches. For a load balancer, a proxy or a monitor.
#include <string>

#include "web/core/http_client.h"
#include "web/core/out.h"
#include "web/core/quor.h"

using namespace quor::web;

namespace {

// A health check must answer well before the caller's own time limit runs out.
constexpr int kPingSeconds = 5;

[[noreturn]] void answer(int status, const std::string& text) {
  out_status(status);
  out_header("Cache-Control: no-store");
  out_body("text/plain; charset=utf-8", text + "\n");
}

}  // namespace

int main() {
  quor_allow_methods("GET, HEAD");
  quor_http_resp resp;
  if (!quor_http_do("", "GET", "/api/ping", {}, std::nullopt, kPingSeconds, resp)) {
    answer(503, "unhealthy: the API does not answer /api/ping");
  }
  if (resp.status != 200) answer(503, "unhealthy: the API answers /api/ping with HTTP " + std::to_string(resp.status));
  answer(200, "ok");
}
