/*
 * Rebuilds a profile's home model in a detached run with a time setting, and skips the work if the
 * build lock cannot be taken.
 */
#include "api/catalog/home_refresh.h"

#include "api/catalog/home.h"
#include "api/catalog/home_lock.h"
#include "api/core/config.h"
#include "api/core/detached.h"

namespace quor::api {

namespace {

int refresh_seconds() {
  const int seconds = quor_config_int("QUOR_HOME_REFRESH_SECONDS", HOME_REFRESH_SECONDS_DEFAULT);
  return seconds > 0 ? seconds : HOME_REFRESH_SECONDS_DEFAULT;
}

}  // namespace

void home_refresh_detached(int profile, int cap) {
  quor_run_detached(refresh_seconds(), [profile, cap] {
    // The lock is held until home_rebuild returns.
    if (auto lock = HomeBuildLock::try_take(home_lock_path(profile))) home_rebuild(profile, cap);
  });
}

}  // namespace quor::api
