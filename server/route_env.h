// The environment of a route process: the server's own environment and the -e pairs,
// worked out once at start-up, followed by the variables of one request.
//
// The fixed part leaves out what only a sign-in gate may set (X_AUTHENTICATED, X_USER_ID,
// X_USER_EMAIL; this server has no such gate) and every name a request could claim
// (HTTP_*, REQUEST_URI, QUERY_STRING, ...), so a route never mistakes them for request data.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <httplib.h>

class RouteEnvironment {
 public:
  RouteEnvironment(char* const* server_env, const std::vector<std::pair<std::string, std::string>>& pairs);

  // "KEY=VALUE" entries that every route gets.
  const std::vector<std::string>& fixed() const { return fixed_; }

  static bool is_reserved(std::string_view name);

 private:
  std::vector<std::string> fixed_;
};

struct RequestFacts {
  const httplib::Request& req;
  bool raw_query;  // QUERY_STRING undecoded, DVQ_QS_IS_RAW=1
  bool has_body;   // CONTENT_LENGTH is set
  std::size_t body_size;
  // Accept-Encoding, which the server takes out of the request so that the library never
  // compresses on its own; it still reaches the route as HTTP_ACCEPT_ENCODING.
  std::string_view accept_encoding = {};
  // The peer is a trusted proxy. Only then do X-Forwarded-For, Forwarded, X-Forwarded-Host
  // and X-Forwarded-Proto reach the route: from anyone else they are claims of the client.
  bool proxied = false;
  // The id of the request (REQUEST_ID), which the access log and the X-Request-Id header
  // carry too, so that a route's own log lines can name it.
  std::string_view request_id = {};
};

// The request's own variables: REQUEST_ID, REQUEST_METHOD, REQUEST_URI, QUERY_STRING,
// DVQ_QS_IS_RAW, REMOTE_ADDR, CONTENT_TYPE, CONTENT_LENGTH, HTTP_* for the request headers (without
// Proxy, without names a CGI variable could not tell apart, such as ones with "_", and
// without the forwarding headers of a peer that is no trusted proxy).
std::vector<std::string> request_variables(const RequestFacts& facts);

// A NULL-terminated array for execve over the fixed part and the request's variables.
// It points into both, so both must outlive it.
std::vector<char*> make_envp(const RouteEnvironment& env, std::vector<std::string>& request);
