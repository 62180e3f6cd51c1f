// The liveness probe of `dravel-quor status`: one plain HTTP/1.0 request over loopback.
#pragma once

#include <optional>

// The status code a daemon on 127.0.0.1:`port` answers `path` with (0 when the reply
// carries none), or none when nothing answered within 2 seconds. Any status counts as up.
std::optional<int> probe_http(int port, const char* path);
