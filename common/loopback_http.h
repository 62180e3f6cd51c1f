// The one plain HTTP client for daemons of this machine: the web asking its API, the
// launcher probing both daemons. One connection per exchange over POSIX sockets, to a host
// given as an address (IPv4 or IPv6, brackets allowed) or "localhost", never a name to look
// up: the route executables are linked statically and use no resolver. The caller writes
// the request (HTTP/1.0 with "Connection: close", so the server closes after answering).
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct LoopbackTarget {
  std::string host;
  int port = 80;
};

// "http://host[:port][/...]"; none for other schemes, a bad port or a host of 0 or >255 bytes.
std::optional<LoopbackTarget> loopback_parse_base(std::string_view base);

// How much of the answer an exchange waits for.
enum class LoopbackRead {
  all,          // everything until the server closes
  status_line,  // until the first line ended (or 255 bytes came), for a probe
};

// Connects to `target`, sends `request` whole and reads the answer as `read` says; every
// step waits at most `seconds` (a closed connection, an error or the time limit ends the
// read with what arrived). None when the host is not an address, or connecting or sending
// failed.
std::optional<std::string> loopback_exchange(const LoopbackTarget& target, std::string_view request, int seconds,
                                             LoopbackRead read);
