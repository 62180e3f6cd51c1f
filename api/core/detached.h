// Work that goes on after a route has answered. The route server ends a request when the
// route has exited and its standard output is closed, so the work runs in a detached
// child: its own session (out of the route's process group, which the server kills when
// the route exits), standard streams on /dev/null. The child is not left to run on its
// own: it ends when its deadline passes and as soon as the route server that started its
// route is gone.
#pragma once

#include <functional>

namespace quor::api {

// Runs `work` in such a child for at most `seconds` and returns once the child has let go
// of the route's standard output; the caller then writes its answer and exits. The
// child's upstream budget is the deadline less the usual margin. When no child can be
// started nothing happens.
void quor_run_detached(int seconds, const std::function<void()>& work);

}  // namespace quor::api
