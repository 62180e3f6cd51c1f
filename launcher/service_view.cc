/*
 * Decides whether a check should look as the service does, and rewrites the process environment in
 * place for that. enter_service_view() removes the caller's settings, fills in the unit's, then
 * looks up the user. The change is process-wide, so it has to come before settings are read from
 * the environment.
 */
#include "launcher/service_view.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/env.h"
#include "launcher/config_file.h"
#include "launcher/locate.h"

extern char** environ;

namespace {

constexpr const char* kStateDir = "/var/lib/dravel-quor";
constexpr const char* kCacheDir = "/var/cache/dravel-quor";
constexpr const char* kInstalledUnits[] = {"/lib/systemd/system/dravel-quor.service",
                                           "/usr/lib/systemd/system/dravel-quor.service"};

// The environment's settings that belong to the caller, not to the service.
bool callers_own(std::string_view name) {
  for (std::string_view kept : {"QUOR_SYSTEM_CONFIG", "QUOR_SERVICE_USER"})
    if (name == kept) return false;
  return name.starts_with("QUOR_") || name.starts_with("SERVER_") || name.starts_with("XDG_") || name == "HOME";
}

}  // namespace

bool installed_service_by_default() {
  if (::geteuid() != 0 || exe_dir() != "/usr/bin") return false;
  for (const char* unit : kInstalledUnits)
    if (::access(unit, F_OK) == 0) return true;
  return false;
}

ServiceView enter_service_view() {
  // Names are collected before any is unset, because unsetenv() shifts the environ array and a
  // running walk would skip entries.
  std::vector<std::string> drop;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry = *e;
    const std::string name(entry.substr(0, entry.find('=')));
    if (callers_own(name)) drop.push_back(name);
  }
  for (const auto& name : drop) ::unsetenv(name.c_str());

  const std::string system_conf = system_config_path();
  // A path of /etc/a/b.conf gives /etc/a. HOME copies STATE_DIRECTORY, so it is set after it and
  // follows a directory the caller kept.
  const std::string conf_dir = system_conf.substr(0, system_conf.find_last_of('/'));
  ::setenv("QUOR_SERVICE", "system", 1);
  ::setenv("STATE_DIRECTORY", kStateDir, 0);
  ::setenv("CACHE_DIRECTORY", kCacheDir, 0);
  ::setenv("CREDENTIALS_DIRECTORY", conf_dir.c_str(), 0);
  ::setenv("HOME", env_text("STATE_DIRECTORY").c_str(), 1);

  ServiceView view;
  view.user_name = env_text("QUOR_SERVICE_USER");
  if (view.user_name.empty()) view.user_name = SERVICE_USER;
  ::unsetenv("QUOR_SERVICE_USER");
  // An unknown user leaves view.user empty, while user_name still tells which name was looked up.
  if (const passwd* pw = ::getpwnam(view.user_name.c_str())) {
    view.user = ServiceUser{view.user_name, pw->pw_uid, pw->pw_gid};
  }
  return view;
}
