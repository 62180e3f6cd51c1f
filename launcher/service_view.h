// `dravel-quor check --service`: the check as the machine's service meets it. The system unit
// gives the service its own environment (QUOR_SERVICE=system, its state, cache and credential
// directories), its own user and only the machine's settings file; root's environment and
// files are none of its business. This turns the checking process's environment into the
// unit's and names the user whose access counts.
#pragma once

#include <optional>
#include <string>

#include "launcher/check.h"

inline constexpr const char* SERVICE_USER = "dravel-quor";

// Running as root from an installed copy on a machine that has the system unit: then `check`
// looks as the service does unless told otherwise.
bool installed_service_by_default();

struct ServiceView {
  std::optional<ServiceUser> user;  // none when the service's user does not exist (yet)
  std::string user_name;
};

// Replaces this process's environment with what the unit gives the service. Directories a
// caller already set (STATE_DIRECTORY, CACHE_DIRECTORY, CREDENTIALS_DIRECTORY, and
// QUOR_SYSTEM_CONFIG) are kept: they say where this machine's unit keeps them.
ServiceView enter_service_view();
