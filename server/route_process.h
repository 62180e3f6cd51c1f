// Runs one route process: starts it in its own process group with the request body on its
// standard input, collects its standard output, and makes sure it is gone afterwards.
//
// Routes start through vfork + execve from the calling worker thread, which lives as long
// as the server: the child asks for SIGKILL when that thread dies (PR_SET_PDEATHSIG), so a
// route never outlives the server, and the whole group is killed at the time limit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

struct RouteRun {
  enum class Outcome {
    Exited,       // `wait_status` says how
    TimedOut,     // killed at the deadline
    TooLarge,     // wrote more than the answer limit; killed
    SpawnFailed,  // no process could be started
  } outcome = Outcome::SpawnFailed;
  int wait_status = 0;
  std::string output;
};

RouteRun run_route(const std::string& executable, char* const* envp, std::string_view body,
                   std::chrono::steady_clock::time_point deadline, std::size_t max_output);

// The process groups of the routes that are running, so that a stopping server can kill
// them all. After kill_all() a route that starts is killed at once.
class RouteRegistry {
 public:
  static RouteRegistry& instance();
  bool add(pid_t group);  // false once stopping
  void remove(pid_t group);
  void kill_all();

 private:
  std::mutex mu_;
  std::set<pid_t> groups_;
  bool stopping_ = false;
};
