// dravel-quor: runs the self-hosted DRAVE+ front end (API and web daemons) and signs the
// owner in to DRAVE+.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "launcher/commands.h"
#include "launcher/journal.h"
#include "launcher/options.h"
#include "launcher/platform.h"
#include "launcher/service_view.h"
#include "launcher/settings.h"

namespace {

// The settings of the files and the environment, or none after saying what is wrong.
std::optional<LauncherSettings> settings_or_report(const RunOptions& command_line) {
  auto settings = load_settings(command_line);
  if (settings.error) {
    std::fprintf(stderr, "dravel-quor: %s\n", settings.error->c_str());
    return std::nullopt;
  }
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  ensure_standard_fds();
  if (journal_attached()) use_journal_priorities();
  const std::string_view program = argc > 0 ? argv[0] : "dravel-quor";
  std::string_view command = argc >= 2 ? argv[1] : "";
  if (command == "login" || command == "whoami" || command == "logout") {
    // The files may name the data directory and the sign-in address.
    if (!settings_or_report({})) return 2;
    if (command == "login") return cmd_login(std::span<char*>(argv + 2, static_cast<std::size_t>(argc - 2)));
    return command == "whoami" ? cmd_whoami() : cmd_logout();
  }
  const bool sub_command = command == "config" || command == "check";
  if (!sub_command) command = "";

  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0) + (sub_command ? 1 : 0), argv + argc);
  // check --service: look as the machine's service does (the default for root on an
  // installed system).
  std::optional<ServiceView> service;
  if (command == "check") {
    const auto flag = std::find(args.begin(), args.end(), "--service");
    const bool asked = flag != args.end();
    if (asked) args.erase(flag);
    if (asked || installed_service_by_default()) service = enter_service_view();
  }
  const ParseResult parsed = parse_run_args(args);  // copies the password before it is wiped
  wipe_password_arguments(argc, argv);
  switch (parsed.outcome) {
    case ParseOutcome::help: std::printf("%s", usage_text(program).c_str()); return 0;
    case ParseOutcome::version: std::printf("dravel-quor v%s\n", QUOR_VERSION); return 0;
    case ParseOutcome::bad_argument:
      std::fprintf(stderr, "dravel-quor: unknown argument '%s' (try --help)\n", parsed.bad_argument.c_str());
      return 2;
    case ParseOutcome::bad_port: std::fprintf(stderr, "dravel-quor: invalid port\n"); return 2;
    case ParseOutcome::ok: break;
  }
  if (command == "check") return cmd_check(load_settings(parsed.options), service);
  const auto settings = settings_or_report(parsed.options);
  if (!settings) return 2;
  if (command == "config") {
    std::printf("%s", settings_text(*settings).c_str());
    return 0;
  }
  const RunOptions& options = settings->options;
  if (options.status) return cmd_status(options.api_port, options.web_port);
  return cmd_run(options);
}
