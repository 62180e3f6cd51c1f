// Carries a daemon's output to the launcher's standard output, one "[name] line" at a time.
//
// LineSplitter holds the line rules and nothing else; OutputPump runs one on a thread
// that reads the daemon's pipe until the daemon (and everything holding the pipe) is gone.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>

#include "launcher/platform.h"

inline constexpr std::size_t PUMP_LINE_MAX = 4095;
inline constexpr std::size_t PUMP_BLOCK = 4096;

// Carriage returns are dropped; a line ends at a line feed or when it reaches
// PUMP_LINE_MAX bytes; empty lines are not passed on.
class LineSplitter {
 public:
  explicit LineSplitter(std::function<void(std::string_view)> emit) : emit_(std::move(emit)) {}
  void feed(std::string_view bytes);
  // Passes on a pending partial line.
  void finish();

 private:
  void flush_line();
  std::function<void(std::string_view)> emit_;
  std::string line_;
};

// One daemon line as the launcher prints it: "[name] line\n". A line may begin with an
// sd-daemon priority ("<3>" error, "<4>" warning, ...), else it has `priority`. In the
// journal the priority goes in front ("<3>[api] ..."); elsewhere it is left out.
std::string daemon_log_line(std::string_view name, std::string_view line, char priority, bool journal);

class OutputPump {
 public:
  // Prints each line of `fd` as daemon_log_line does on `out`, one write per line; `priority`
  // is the one of lines that carry none ('6' for standard output, '3' for standard error).
  OutputPump(std::string name, UniqueFd fd, std::FILE* out = stdout, char priority = '6');
  OutputPump(const OutputPump&) = delete;
  OutputPump& operator=(const OutputPump&) = delete;
  // Abandons a pump that has not finished (something still holds the pipe) and joins it.
  ~OutputPump();

  // True once the pipe reached its end and every line is printed; waits up to `limit`.
  bool wait_done(std::chrono::milliseconds limit);

 private:
  void run(std::string name, std::FILE* out, char priority);
  UniqueFd fd_;
  UniqueFd wake_;  // eventfd: written to abandon the pump
  std::promise<void> done_;
  std::future<void> done_future_;
  std::thread thread_;
};
