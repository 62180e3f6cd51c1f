// The launcher's one window onto the operating system: daemon processes whose output and
// errors arrive on two pipes (so that errors keep their priority in the journal), and the
// stop signals (SIGINT, SIGTERM, SIGHUP).
//
// A daemon is tied to the launcher's life: it is killed when the launcher dies, also by
// SIGKILL, and a DaemonProcess stops its daemon when it goes away. Spawn from the main
// thread only (the kernel ties the daemon to the thread that forked it).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/unique_fd.h"

class DaemonProcess {
 public:
  // Starts argv[0] (looked up in PATH when it holds no "/") with `argv`, the launcher's
  // environment, working directory and standard input, in a process group of its own so
  // that a Ctrl+C on the terminal reaches only the launcher. `error` receives errno when
  // the program cannot be started. The variables named in `hidden` are left out of its
  // environment.
  static std::optional<DaemonProcess> spawn(const std::vector<std::string>& argv, int& error,
                                            const std::vector<std::string>& hidden = {});

  DaemonProcess(DaemonProcess&& o) noexcept;
  DaemonProcess& operator=(DaemonProcess&&) = delete;
  ~DaemonProcess();

  pid_t pid() const { return pid_; }
  // The read ends of the daemon's output and error pipes; the caller takes them over.
  UniqueFd take_output() { return std::move(output_); }
  UniqueFd take_errors() { return std::move(errors_); }
  // True once the daemon has ended (and it is reaped, and whatever it left running in its
  // process group is killed); never waits.
  bool exited();
  // How an ended daemon ended: its exit code, or 128 + the signal that ended it; none
  // while it runs, or when stop() had to kill it after the grace time.
  std::optional<int> exit_code() const { return exit_code_; }
  // How an ended daemon ended, for the log: "exit code 1", "killed by signal 9 (SIGKILL)";
  // "" while it runs.
  const std::string& ending() const { return ending_; }
  // SIGTERM, up to `grace` for the daemon to end, then SIGKILL; reaps it.
  void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

 private:
  DaemonProcess(pid_t pid, UniqueFd output, UniqueFd errors)
      : pid_(pid), output_(std::move(output)), errors_(std::move(errors)) {}
  pid_t pid_ = -1;  // -1 once reaped
  UniqueFd output_;
  UniqueFd errors_;
  std::optional<int> exit_code_;
  std::string ending_;
};

// Runs a short-lived helper program (started like a daemon) to its end and returns what it
// printed, when it exited with code 0 within `limit`; a helper still running then is killed.
std::optional<std::string> program_output(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

// Opens /dev/null on any of standard input, output and error that is closed, so that pipes
// never take those numbers and a daemon started without input reads end of file.
void ensure_standard_fds();

// Installs the handlers for SIGINT, SIGTERM and SIGHUP. Each signal sets the stop flag,
// writes `message` (a string literal) to standard output and sends SIGTERM to every
// running daemon; the launcher itself keeps running and finishes its own shutdown.
void install_stop_handlers(const char* message);
bool stop_requested();
