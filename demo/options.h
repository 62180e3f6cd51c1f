// The command line of dravel-demo. Account settings may also come from the environment
// (DRAVEL_DEMO_USER, DRAVEL_DEMO_PASSWORD); the command line wins.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace demo {

// Host of marker entries: addresses on it are never fetched, only exchanged for a real link
// through the link service. The API must be configured with the same host to resolve them.
inline constexpr const char* kDefaultMarkerHost = "marker-cdn.drive-entries.dravel-demo.invalid";

struct DemoOptions {
  std::string host = "127.0.0.1";
  int port = 8155;  // 0: any free port (printed once listening)
  std::uint64_t seed = 1;
  std::string state_file;  // key-value store file; none keeps the store in memory
  std::string user = "demo@dravel.test";
  std::string password = "demo";
  std::string public_url;  // default http://<host>:<port> (127.0.0.1 for 0.0.0.0)
  std::string marker_host = kDefaultMarkerHost;
  bool empty_store = false;            // start without the demo account's sample progress and watchlist
  bool quiet = false;                  // no access log
  std::optional<std::uint64_t> chaos;  // --chaos: records as a real catalogue sends them
  int scale = 1;                       // --scale: N times the titles, people and lists
};

struct DemoCommandLine {
  enum class Action { Run, Help, PrintUserId, Fail } action = Action::Fail;
  DemoOptions options;
  std::string error;  // for Fail: one line without the program name
};

// `args` includes the program name. `env_user` and `env_password` may be null.
DemoCommandLine parse_demo_command_line(std::span<char* const> args, const char* env_user, const char* env_password);

extern const char* const kDemoUsage;

}  // namespace demo
