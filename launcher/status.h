// The liveness probe of `dravel-quor status`: one plain HTTP/1.0 request over loopback,
// through the one loopback client (common/loopback_http.h).
#pragma once

#include <optional>
#include <string_view>

// The status code a daemon on 127.0.0.1:`port` answers `path` with (0 when the reply
// carries none), or none when nothing answered within `seconds` (2 by default). Any status
// counts as up. `extra_headers`: more request header lines, each ending in CRLF.
std::optional<int> probe_http(int port, const char* path, std::string_view extra_headers = {}, int seconds = 2);
