// The launcher's commands. Each returns the process exit code.
#pragma once

#include <optional>
#include <span>

#include "common/version.h"  // QUOR_VERSION, which the commands print
#include "launcher/options.h"
#include "launcher/service_view.h"
#include "launcher/settings.h"

// Runs and supervises the daemons until a stop signal (options already parsed).
int cmd_run(const RunOptions& options);
// Checks that a run can start: settings, ports, directories, upstream services, tools and
// the identity; prints a table of what holds and what to fix; 1 when anything fails.
// With `service`, the directories count for the service's user, and a missing one is
// systemd's to create.
int cmd_check(const LauncherSettings& settings, const std::optional<ServiceView>& service = std::nullopt);
// Probes both daemons.
int cmd_status(int api_port, int web_port);
// Signs in; `args` are the arguments after "login" (a password given there is wiped).
int cmd_login(std::span<char*> args);
int cmd_whoami();
int cmd_logout();
