// The access log: one line per answered request on standard output, written with a single
// write so that lines from different workers never mix.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

struct AccessLogEntry {
  std::string_view peer;
  std::string_view method;  // empty when the request line could not be read
  std::string_view target;
  int status;
  std::size_t bytes;  // body bytes sent
  std::chrono::steady_clock::duration took;
  std::string_view request_id = {};  // empty: none (the request never reached the server)
  std::string_view route_end = {};   // how the route ended (request_log.h); empty: "-"
  bool health = false;               // a health check or metrics scrape
};

// How lines are written: text (below) or JSON, one object a line, with the members time
// (left out under systemd), id, client, method, path, status, bytes, ms and route; and
// whether health checks and metrics scrapes that were answered (status below 500) are
// written at all. Set once at start-up.
void access_log_configure(bool json, bool health);

// `2024-05-01T12:00:00Z 127.0.0.1 "GET /api/ping" 200 97 1.3ms id=0123456789abcdef exit:0`;
// the client address is the visitor's (after the trusted-proxy rule); secrets in the query
// are left out (loggable_target); control bytes, quotes and backslashes in the target are
// written as \xHH, and a long target is cut.
// Under systemd (JOURNAL_STREAM set, also when inherited through the launcher) the line
// begins at the peer: the journal keeps the time.
void access_log_write(const AccessLogEntry& entry);
