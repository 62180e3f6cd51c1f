/*
 * Builds the route server's command lines and runs daemons, each kept in a slot with its process
 * and two output pumps. Settings travel from the launcher's environment into KEY=VALUE strings,
 * which become "-e" arguments. A slot is added first and then launched, polled, restarted or
 * stopped by its index. An ended or stopped daemon goes through release, which lets the pumps
 * finish before the slot is emptied for the next start.
 */
#include "launcher/daemons.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "launcher/config_file.h"

namespace {

// How long a daemon's pump may take to print what is left once the daemon has ended.
constexpr std::chrono::milliseconds kPumpGrace{500};

}  // namespace

std::vector<std::string> server_command(const std::string& server, int port, const std::string& route_dir,
                                        bool loopback_only, int route_seconds,
                                        const std::vector<std::string>& settings) {
  std::vector<std::string> argv = {server,
                                   "-p",
                                   std::to_string(port),
                                   "-e",
                                   "SERVER_SCRIPT_DIR=" + route_dir,
                                   "-e",
                                   "SERVER_ROUTE_PREFIX=/",
                                   "-e",
                                   "SERVER_SCRIPT_TIMEOUT=" + std::to_string(route_seconds),
                                   "-e",
                                   "SERVER_QUERY_STRING=raw"};
  if (loopback_only) argv.insert(argv.end(), {"-e", "SERVER_IP_WHITELIST=127.0.0.1"});
  // Each setting is an element of its own after its "-e", so a value with blanks stays in one
  // piece.
  for (const auto& setting : settings) argv.insert(argv.end(), {"-e", setting});
  return argv;
}

std::vector<std::string> access_log_settings() {
  std::vector<std::string> settings;
  for (auto [ours, servers] : {std::pair{"QUOR_ACCESS_LOG", "SERVER_ACCESS_LOG"},
                               std::pair{"QUOR_ACCESS_LOG_HEALTH", "SERVER_ACCESS_LOG_HEALTH"}}) {
    // An unset and an empty variable are treated alike: neither is passed on.
    if (const char* value = std::getenv(ours); value && *value) settings.push_back(std::string(servers) + "=" + value);
  }
  return settings;
}

std::vector<std::string> web_server_settings() {
  std::vector<std::string> settings = owner_server_settings();
  for (auto& setting : access_log_settings()) settings.push_back(std::move(setting));
  for (auto [ours, servers] :
       {std::pair{"QUOR_TRUSTED_PROXIES", "SERVER_TRUSTED_PROXIES"}, std::pair{"QUOR_WEB_LISTEN", "SERVER_LISTEN"}}) {
    if (const char* value = std::getenv(ours); value && *value) settings.push_back(std::string(servers) + "=" + value);
  }
  return settings;
}

// The index that the other methods take is the slot's place in the order of adding. Adding may
// move the slots in memory, so a reference to one must not be kept across this call.
void LiveDaemons::add(std::vector<std::string> argv, std::string name, std::vector<std::string> hidden) {
  slots_.push_back({std::move(argv), std::move(name), std::move(hidden), std::nullopt, nullptr, nullptr});
}

bool LiveDaemons::launch(std::size_t i, int& error, const DaemonAnnounce& announce) {
  slot& s = slots_[i];
  auto process = DaemonProcess::spawn(s.argv, error, s.hidden);
  if (!process) return false;
  announce(s.name, process->pid());
  try {
    s.pump = std::make_unique<OutputPump>(s.name, process->take_output());
    s.error_pump = std::make_unique<OutputPump>(s.name, process->take_errors(), stdout, '3');
  } catch (const std::system_error&) {
    // No thread for the output: the pipe closes and the daemon runs on without it.
  }
  // The slot takes the process even when a pump could not be made, so that exited and stop still
  // find the daemon.
  s.process.emplace(std::move(*process));
  return true;
}

bool LiveDaemons::start(std::size_t i) {
  int error;
  return launch(i, error, on_restart_);
}

// A slot that was not launched, or was stopped, counts as exited and logs nothing. A daemon found
// ended is released at once, so its ending is logged a single time and later calls take the quiet
// path.
bool LiveDaemons::exited(std::size_t i) {
  slot& s = slots_[i];
  if (s.process && !s.process->exited()) return false;
  // Read before release, which destroys the process object.
  const std::string ending = s.process ? s.process->ending() : "";
  release(s);  // its last lines first
  if (!ending.empty()) {
    std::fprintf(stderr, "[quor] %s daemon ended (%s)\n", s.name.c_str(), ending.c_str());
    std::fflush(stderr);
  }
  return true;
}

void LiveDaemons::stop(std::size_t i) {
  slot& s = slots_[i];
  if (!s.process) return;
  s.process->stop();
  release(s);
}

void LiveDaemons::release(slot& s) {
  // The pumps are waited for one after the other, with a limit of 500 ms for each.
  for (auto* pump : {&s.pump, &s.error_pump}) {
    if (*pump) (*pump)->wait_done(kPumpGrace);
    pump->reset();
  }
  s.process.reset();
}
