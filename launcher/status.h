// The liveness probe of `dravel-quor status`: one plain HTTP/1.0 request over loopback,
// through the one loopback client (common/loopback_http.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The status code a daemon on 127.0.0.1:`port` answers `path` with (0 when the reply
// carries none), or none when nothing answered within `seconds` (2 by default). Any status
// counts as up. `extra_headers`: more request header lines, each ending in CRLF.
std::optional<int> probe_http(int port, const char* path, std::string_view extra_headers = {}, int seconds = 2);

// The same at `host` (an IPv4 or IPv6 address).
std::optional<int> probe_http_at(const std::string& host, int port, const char* path,
                                 std::string_view extra_headers = {}, int seconds = 2);

// Where this machine reaches the web daemon: QUOR_WEB_LISTEN when it names one address,
// else 127.0.0.1 (the web listens on every address, "0.0.0.0" or "::").
std::string web_probe_host();
// The web's address as the banner and `status` show it: QUOR_WEB_LISTEN, else 0.0.0.0
// (an IPv6 address in brackets).
std::string web_listen_shown();
