// The command line: settings are checked before the server starts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tests/server/server_process.h"

namespace server_test {
namespace {

// Each case gives a command line and a part of the message it must cause. Later cases repeat the
// valid settings and break a single one, such as port 70000, above the highest port 65535, or the
// prefix /40, longer than the 32 bits of an IPv4 address.
TEST(CommandLine, BadCommandLinesExitWith2AndSayWhy) {
  TempDir dir;
  const std::string ok_dir = "SERVER_SCRIPT_DIR=" + dir.path();
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "-p PORT is required"},
      {{"-p"}, "-p needs a value"},
      {{"-p", "http", "-e", ok_dir}, "invalid port"},
      {{"-p", "70000", "-e", ok_dir}, "invalid port"},
      {{"-p", "0"}, "-e SERVER_SCRIPT_DIR=DIR is required"},
      {{"-p", "0", "-x"}, "unknown argument '-x'"},
      {{"-p", "0", "-e", "NOEQUALS"}, "-e needs KEY=VALUE"},
      {{"-p", "0", "-e", "SERVER_SCRIPT_DIR=/nonexistent/routes"},
       "route directory '/nonexistent/routes' is not a directory"},
      {{"-p", "0", "-e", ok_dir, "-e", "SERVER_SCRIPT_TIMEOUT=soon"}, "SERVER_SCRIPT_TIMEOUT"},
      {{"-p", "0", "-e", ok_dir, "-e", "SERVER_IP_WHITELIST=localhost"}, "SERVER_IP_WHITELIST"},
      {{"-p", "0", "-e", ok_dir, "-e", "SERVER_QUERY_STRING=cooked"}, "SERVER_QUERY_STRING"},
      {{"-p", "0", "-e", ok_dir, "-e", "SERVER_MAX_ROUTES=0"}, "SERVER_MAX_ROUTES"},
      {{"-p", "0", "-e", ok_dir, "-e", "SERVER_LISTEN=localhost"}, "SERVER_LISTEN"},
      {{"-p", "0", "-e", ok_dir, "-e", "SERVER_TRUSTED_PROXIES=10.0.0.0/40"}, "SERVER_TRUSTED_PROXIES"},
  };
  for (const auto& [args, message] : cases) {
    std::string err;
    const int status = run_server_command(args, err);
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first; a server
    // killed by a signal fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << message;
    EXPECT_NE(err.find("dravel-server: " + message), std::string::npos) << err;
  }
}

// No -p is given, so -h must be handled before the check for required settings, which would exit
// with 2.
TEST(CommandLine, HelpExitsWith0) {
  std::string err;
  const int status = run_server_command({"-h"}, err);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(CommandLine, BusyPortExitsWith1) {
  TempDir dir;
  // Must keep running until the second server has tried its port. The command line of the second
  // is valid, so it exits with 1, not the 2 of a bad setting.
  ServerProcess first({dir.path()}, dir / "log");
  std::string err;
  const int status =
      run_server_command({"-p", std::to_string(first.port()), "-e", "SERVER_SCRIPT_DIR=" + dir.path()}, err);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_NE(err.find("cannot listen on port"), std::string::npos) << err;
}

}  // namespace
}  // namespace server_test
