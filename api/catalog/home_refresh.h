// Refreshing a stale home model behind the visitor's back. The route server ends a request
// when the route has exited and its standard output is closed, so the rebuild runs in a
// detached child: its own session (out of the route's process group, which the server
// kills when the route exits), standard streams on /dev/null. The build lock of the model
// (HomeBuildLock) keeps concurrent refreshes of one profile down to one. The child is not
// left to run on its own: it ends when its deadline passes (QUOR_HOME_REFRESH_SECONDS) and
// as soon as the route server that started its route is gone.
#pragma once

namespace quor::api {

inline constexpr int HOME_REFRESH_SECONDS_DEFAULT = 60;

// Starts the refresh of `profile`'s model and returns once the child has let go of the
// route's standard output; the caller then writes its answer and exits. When no child can
// be started nothing happens: the next request finds the model still stale.
void home_refresh_detached(int profile, int cap);

}  // namespace quor::api
