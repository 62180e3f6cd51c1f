// What the server tells about one request beyond its answer: the request id it hands the
// route and the client, how the route ended, and the target as it may be logged.
#pragma once

#include <string>
#include <string_view>

// A new id, unique within this server's life and unlikely to repeat across restarts:
// 16 lower-case hex digits.
std::string new_request_id();

// How a route process ended, as the access log writes it: "exit:0", "exit:3", "signal:9".
// (The log's other ends: "timeout", "too-large", "not-started", "no-slot", and "-" when no
// route ran.)
std::string route_end_token(int wait_status);
// The same for people: "exited with code 3", "was killed by signal 9 (SIGKILL)".
std::string route_end_text(int wait_status);

// `target` with the value of every query parameter that may carry a secret (a password, a
// token, a key, a signature) replaced by "***", so that the log keeps no secret.
std::string loggable_target(std::string_view target);
