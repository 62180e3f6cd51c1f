#include "launcher/prewarm.h"

#include <chrono>
#include <thread>

#include "launcher/status.h"

namespace {

constexpr auto kStartWait = std::chrono::seconds(15);
constexpr auto kPoll = std::chrono::milliseconds(100);
// Building the home model asks the upstream for every shelf: allow it the web route's time.
constexpr int kBuildSeconds = 120;

}  // namespace

void prewarm_home_page(int web_port, std::string password) {
  if (password.find_first_of("\r\n") != std::string::npos) return;  // no header could carry it
  // Detached: nothing waits for it, and it ends with the launcher.
  std::thread([web_port, password = std::move(password)] {
    const auto give_up = std::chrono::steady_clock::now() + kStartWait;
    while (!probe_http_at(web_probe_host(), web_port, "/login")) {
      if (std::chrono::steady_clock::now() > give_up) return;
      std::this_thread::sleep_for(kPoll);
    }
    // Loopback only; the password travels as the web's own sign-in header.
    probe_http_at(web_probe_host(), web_port, "/",
                  "X-Quor-Password: " + password + "\r\nAccept-Encoding: gzip, deflate, br\r\n", kBuildSeconds);
  }).detach();
}
