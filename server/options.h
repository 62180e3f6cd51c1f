// The command line of dravel-server: "-p PORT" and any number of "-e KEY=VALUE". Every pair
// goes into each route's environment; the SERVER_ keys also configure the server itself.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/trusted_proxies.h"
#include "server/compression.h"
#include "server/whitelist.h"

struct ServerOptions {
  int port = -1;  // 0 asks the system for a free port
  // The -e pairs in command-line order, a later pair for the same key replacing the earlier.
  std::vector<std::pair<std::string, std::string>> env;
  std::string script_dir;           // SERVER_SCRIPT_DIR, resolved to an absolute real path
  std::string route_prefix = "/";   // SERVER_ROUTE_PREFIX, always ending in "/"
  int script_timeout = 30;          // SERVER_SCRIPT_TIMEOUT, seconds
  bool raw_query = false;           // SERVER_QUERY_STRING=raw
  Whitelist whitelist;              // SERVER_IP_WHITELIST
  TrustedProxies trusted_proxies;   // SERVER_TRUSTED_PROXIES
  std::string listen;               // SERVER_LISTEN: the address to listen on; empty: chosen
  int max_routes = 32;              // SERVER_MAX_ROUTES: route processes running at once
  int max_connections = 64;         // SERVER_MAX_CONNECTIONS: connections served at once
  int max_peer_connections = 64;    // SERVER_MAX_PEER_CONNECTIONS: open from one address
  int max_peer_requests = 16;       // SERVER_MAX_PEER_REQUESTS: served at once for one address
  CompressionSettings compression;  // SERVER_COMPRESSION, SERVER_COMPRESSION_LEVEL
  bool access_log_json = false;     // SERVER_ACCESS_LOG=json: JSON lines instead of text
  bool access_log_health = true;    // SERVER_ACCESS_LOG_HEALTH=off leaves out health checks
};

struct CommandLine {
  enum class Action { Run, Help, Fail } action = Action::Fail;
  ServerOptions options;
  std::string error;  // for Fail: one line without the program name
};

CommandLine parse_command_line(std::span<char* const> args);

// The usage text printed for -h and after a command-line error.
extern const char* const kUsage;
