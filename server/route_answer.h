// What a route writes on standard output: an optional "Status:" line and header lines, an
// empty line, then the body. Lines end in "\r\n" or "\n".
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct RouteAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in the route's order
  std::string body;
};

// The longest head (everything before the empty line) a route may write.
inline constexpr std::size_t kMaxAnswerHead = 64 * 1024;

// None when `output` does not start with a well-formed head: a missing empty line, a line
// that is not "Name: value", a status outside 200-599, control bytes in a value. Headers
// that this server sets itself (Content-Length, Connection, Transfer-Encoding, ...) are
// dropped; a Location without a Status line means 302.
std::optional<RouteAnswer> parse_route_answer(std::string output);
