/*
 * Builds the environment of a route process in two parts. The fixed part is filtered once from the
 * server's environment and the configured pairs; the other is made anew from the facts of each
 * request. Both meet in an array of pointers for execve. The reserved names tie the parts
 * together: they are kept out of the fixed one, so a value found under such a name comes from the
 * request, and a new request variable needs its name reserved too.
 */
#include "server/route_env.h"

#include <array>
#include <cctype>
#include <cstring>

#include "common/http_text.h"

using quor::iequals;

namespace {

// Names of the request that a route reads from its environment; never inherited.
constexpr std::array<std::string_view, 19> kRequestNames = {
    "REQUEST_ID",      "REQUEST_METHOD", "REQUEST_URI",       "QUERY_STRING",   "DVQ_QS_IS_RAW",
    "REMOTE_ADDR",     "REMOTE_PORT",    "CONTENT_TYPE",      "CONTENT_LENGTH", "POST_BODY_FILE",
    "SERVER_PROTOCOL", "SERVER_PORT",    "GATEWAY_INTERFACE", "SCRIPT_NAME",    "PATH_INFO",
    "X_AUTHENTICATED", "X_USER_ID",      "X_USER_EMAIL",      "SERVER_SOFTWARE"};

// Header names become HTTP_ variables only when made of letters, digits and "-": with "_"
// allowed, "X-User_Id" and "X-User-Id" would land in the same variable.
bool is_plain_header_name(std::string_view name) {
  // The loop below would accept an empty name, which would end up as a bare "HTTP_".
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// What a proxy says about the client and the address it was asked for.
bool is_forwarding_header(std::string_view name) {
  for (std::string_view forwarding : {"X-Forwarded-For", "Forwarded", "X-Forwarded-Host", "X-Forwarded-Proto"}) {
    if (iequals(name, forwarding)) return true;
  }
  return false;
}

std::string variable(std::string_view name, std::string_view value) {
  std::string s;
  s.reserve(name.size() + 1 + value.size());
  s.append(name).append(1, '=').append(value);
  return s;
}

}  // namespace

// The comparison is exact in case, as environment names are; the prefix covers whatever variable a
// request header can turn into.
bool RouteEnvironment::is_reserved(std::string_view name) {
  if (name.starts_with("HTTP_")) return true;
  for (auto reserved : kRequestNames) {
    if (name == reserved) return true;
  }
  return false;
}

RouteEnvironment::RouteEnvironment(char* const* server_env,
                                   const std::vector<std::pair<std::string, std::string>>& pairs) {
  for (auto p = server_env; p && *p; ++p) {
    const std::string_view entry(*p);
    // An entry without "=" counts as a name in full, since substr then takes everything.
    const auto name = entry.substr(0, entry.find('='));
    if (is_reserved(name)) continue;
    bool replaced = false;
    // A configured pair takes the place of the inherited variable of the same name, so the route
    // does not see both.
    for (const auto& pair : pairs) replaced = replaced || pair.first == name;
    if (!replaced) fixed_.emplace_back(entry);
  }
  for (const auto& [name, value] : pairs) {
    if (!is_reserved(name)) fixed_.push_back(variable(name, value));
  }
}

std::vector<std::string> request_variables(const RequestFacts& facts) {
  const auto& req = facts.req;
  std::vector<std::string> out;
  // Twelve is the most that is pushed ahead of the header loop.
  out.reserve(12 + req.headers.size());
  const auto q = req.target.find('?');
  const std::string_view query =
      q == std::string::npos ? std::string_view() : std::string_view(req.target).substr(q + 1);

  out.push_back(variable("GATEWAY_INTERFACE", "CGI/1.1"));
  out.push_back(variable("SERVER_PROTOCOL", req.version));
  out.push_back(variable("SERVER_PORT", std::to_string(req.local_port)));
  if (!facts.request_id.empty()) out.push_back(variable("REQUEST_ID", facts.request_id));
  out.push_back(variable("REQUEST_METHOD", req.method));
  out.push_back(variable("REQUEST_URI", req.target));
  // Decoding turns "a%20b+c" into "a b c". An encoded "&" then looks like a separator, which is
  // why DVQ_QS_IS_RAW tells the route which form it has.
  out.push_back(variable("QUERY_STRING",
                         facts.raw_query ? std::string(query) : httplib::detail::decode_url(std::string(query), true)));
  out.push_back(variable("DVQ_QS_IS_RAW", facts.raw_query ? "1" : "0"));
  out.push_back(variable("REMOTE_ADDR", req.remote_addr));
  out.push_back(variable("REMOTE_PORT", std::to_string(req.remote_port)));
  if (req.has_header("Content-Type")) {
    out.push_back(variable("CONTENT_TYPE", req.get_header_value("Content-Type")));
  }
  // The length comes from the facts and not from the request's header, which the loop below leaves
  // out.
  if (facts.has_body) out.push_back(variable("CONTENT_LENGTH", std::to_string(facts.body_size)));

  // Headers sit in a case-insensitive multimap, so repeats of one name are neighbours and
  // are joined into one variable.
  for (auto it = req.headers.begin(); it != req.headers.end();) {
    const std::string_view name = it->first;
    auto next = std::next(it);
    // Proxy would become HTTP_PROXY, which many HTTP clients read as their own proxy setting.
    // Content-Type and Content-Length have variables of their own above.
    if (!is_plain_header_name(name) || iequals(name, "Proxy") || iequals(name, "Content-Type") ||
        iequals(name, "Content-Length") || (!facts.proxied && is_forwarding_header(name))) {
      // Jumps past every repeat of the name, so a refused header is skipped as a whole.
      it = req.headers.upper_bound(it->first);
      continue;
    }
    std::string entry = "HTTP_";
    // "User-Agent" gives HTTP_USER_AGENT. The name check has left only ASCII here, so toupper gets
    // no negative value.
    for (char c : name) entry += c == '-' ? '_' : static_cast<char>(std::toupper(c));
    entry += '=';
    entry += it->second;
    // Repeated headers combine as a comma list, but cookie pairs are separated by semicolons.
    const char* separator = iequals(name, "Cookie") ? "; " : ", ";
    for (; next != req.headers.end() && iequals(next->first, name); ++next) {
      entry.append(separator).append(next->second);
    }
    out.push_back(std::move(entry));
    it = next;
  }
  if (!facts.accept_encoding.empty()) {
    out.push_back(variable("HTTP_ACCEPT_ENCODING", facts.accept_encoding));
  }
  return out;
}

// The array holds bare pointers into the strings. Adding to or changing either vector afterwards
// can move the text and leave them dangling, so request has to be complete before this call.
std::vector<char*> make_envp(const RouteEnvironment& env, std::vector<std::string>& request) {
  std::vector<char*> envp;
  envp.reserve(env.fixed().size() + request.size() + 1);
  // execve takes pointers to non-const char but does not write through them, hence the cast.
  for (const auto& entry : env.fixed()) envp.push_back(const_cast<char*>(entry.c_str()));
  for (auto& entry : request) envp.push_back(entry.data());
  envp.push_back(nullptr);
  return envp;
}
