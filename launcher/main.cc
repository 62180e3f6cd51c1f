// dravel-quor: runs the self-hosted DRAVE+ front end (API and web daemons) and signs the
// owner in to DRAVE+.
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "launcher/commands.h"
#include "launcher/options.h"
#include "launcher/platform.h"

int main(int argc, char** argv) {
  ensure_standard_fds();
  const std::string_view program = argc > 0 ? argv[0] : "dravel-quor";
  if (argc >= 2) {
    const std::string_view command = argv[1];
    if (command == "login") return cmd_login(std::span<char*>(argv + 2, static_cast<std::size_t>(argc - 2)));
    if (command == "whoami") return cmd_whoami();
    if (command == "logout") return cmd_logout();
  }

  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const parse_result parsed = parse_run_args(args);  // copies the password before it is wiped
  wipe_password_arguments(argc, argv);
  switch (parsed.outcome) {
    case parse_outcome::help:
      std::printf("%s", usage_text(program).c_str());
      return 0;
    case parse_outcome::version:
      std::printf("dravel-quor v%s\n", QUOR_VERSION);
      return 0;
    case parse_outcome::bad_argument:
      std::fprintf(stderr, "dravel-quor: unknown argument '%s' (try --help)\n", parsed.bad_argument.c_str());
      return 2;
    case parse_outcome::bad_port:
      std::fprintf(stderr, "dravel-quor: invalid port\n");
      return 2;
    case parse_outcome::ok:
      break;
  }
  if (parsed.options.status) return cmd_status(parsed.options.api_port, parsed.options.web_port);
  return cmd_run(parsed.options);
}
