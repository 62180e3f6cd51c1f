// The launcher's commands. Each returns the process exit code.
#pragma once

#include <span>

#include "launcher/options.h"

// Runs and supervises the daemons until a stop signal (options already parsed).
int cmd_run(const run_options& options);
// Probes both daemons.
int cmd_status(int api_port, int web_port);
// Signs in; `args` are the arguments after "login" (a password given there is wiped).
int cmd_login(std::span<char*> args);
int cmd_whoami();
int cmd_logout();
