// Refreshing a stale home model behind the visitor's back. The route server ends a request
// when the route has exited and its standard output is closed, so the rebuild runs in a
// detached child: its own session (out of the route's process group, which the server
// kills when the route exits), standard streams on /dev/null. A lock file in the cache
// directory keeps concurrent refreshes of one profile down to one.
#pragma once

#include <string>

namespace quor::api {

// Starts the refresh of `profile`'s model and returns once the child has let go of the
// route's standard output; the caller then writes its answer and exits. When no child can
// be started nothing happens: the next request finds the model still stale.
void home_refresh_detached(int profile, int cap);

// "<cache dir>/.home-v1-<profile>.lock", held by the refresh that is running.
std::string home_refresh_lock_path(int profile);

}  // namespace quor::api
