// The launcher's daemons as they run: the route server's command line for each, and the
// process and output pump behind each supervision record.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"
#include "pump.h"
#include "supervisor.h"

// The command line of one daemon; `loopback_only` adds the API's address whitelist.
std::vector<std::string> server_command(const std::string& server, int port, const std::string& route_dir,
                                        bool loopback_only);

class live_daemons : public daemon_control {
 public:
  void add(std::vector<std::string> argv, std::string name);

  // Starts daemon `i` with its output pump; `error` receives errno on failure.
  bool launch(std::size_t i, int& error);
  bool start(std::size_t i) override;
  bool exited(std::size_t i) override;
  // Stops daemon `i` (SIGTERM, then SIGKILL after 2 s) when it runs.
  void stop(std::size_t i);
  pid_t pid(std::size_t i) const;

 private:
  struct slot {
    std::vector<std::string> argv;
    std::string name;
    std::optional<daemon_process> process;
    std::unique_ptr<output_pump> pump;
  };
  static void release(slot& s);

  std::vector<slot> slots_;
};
