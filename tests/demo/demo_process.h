// DemoProcess: runs the real dravel-demo on a free port for a test and stops it when the
// object goes away (SIGTERM, then SIGKILL after 2 s). It waits for the "listening on
// http://HOST:PORT" line, so the demo answers as soon as the constructor returns; the
// demo's output is drained all the while and can be read back.
//
//   quor::test::DemoProcess demo({"--seed", "7", "--quiet"});
//   quor::test::ScopedEnv base("QUOR_DPIMDB_URL", demo.url());
//   auto home = demo.get("/api/AAA/GetHomePage?userId=&profileId=0&language=en-US");
//
// Link target quor_demo_process (tests/demo) to use it from other test folders.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/route_server.h"

namespace quor::test {

class DemoProcess {
 public:
  // `args` go after "--port 0"; `env` holds extra "KEY=VALUE" pairs for the demo's
  // environment. Throws std::runtime_error when the demo does not listen within 10 s.
  explicit DemoProcess(std::vector<std::string> args = {}, std::vector<std::string> env = {});
  ~DemoProcess();
  DemoProcess(const DemoProcess&) = delete;
  DemoProcess& operator=(const DemoProcess&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  HttpResult get(const std::string& target) const { return http_request(port_, "GET", target); }
  HttpResult request(const std::string& method, const std::string& target, const std::string& body = "",
                     const std::vector<std::pair<std::string, std::string>>& headers = {}) const;

  // Stops the demo and returns its exit status (the code, or 128 + signal).
  int stop();
  // Everything the demo printed so far (standard output and error).
  std::string output() const;

 private:
  void drain(int fd);

  pid_t pid_ = -1;
  int port_ = 0;
  int exit_status_ = -1;
  mutable std::mutex mu_;
  std::string output_;
  std::thread reader_;
};

// Runs dravel-demo to completion with `args` (no port added) and returns its exit status
// and output; for command-line checks.
std::pair<int, std::string> run_demo(const std::vector<std::string>& args);

}  // namespace quor::test
