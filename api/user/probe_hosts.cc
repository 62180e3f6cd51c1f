/*
 * Decides whether a link may be fetched, by reducing it to scheme, host and port. That triple is
 * first compared with the configured services, and a match is accepted without resolving the name.
 * Otherwise the host is resolved and each address is tested against the internal IPv4 or IPv6
 * ranges. Whatever cannot be parsed, resolved or classified is refused.
 */
#include "api/user/probe_hosts.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <memory>
#include <optional>
#include <string>

#include "api/core/config.h"

namespace quor::api {

namespace {

struct Origin {
  std::string scheme, host, port;
};

// "scheme://host[:port]" of an http or https link, the port made explicit; none for a link
// with user info or without a host.
std::optional<Origin> origin_of(std::string_view link) {
  Origin o;
  if (link.starts_with("http://"))
    o.scheme = "http";
  else if (link.starts_with("https://"))
    o.scheme = "https";
  else
    return std::nullopt;
  // Drops the scheme and "://": seven characters for http, eight for https.
  link.remove_prefix(o.scheme.size() + 3);
  const std::string_view authority = link.substr(0, link.find_first_of("/?#"));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view host = authority, port;
  // An IPv6 literal holds colons of its own, so its brackets are split off before any port is
  // sought: "[::1]:8080" gives host "::1" and port ":8080".
  if (host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    port = host.substr(close + 1);
    host = host.substr(1, close - 1);
  } else if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
    port = host.substr(colon);
    host = host.substr(0, colon);
  }
  if (!port.empty()) {
    // `port` still has its colon here, so "host:" with no digits and stray text after a closing
    // bracket are both refused.
    if (port.size() < 2 || port.front() != ':') return std::nullopt;
    port.remove_prefix(1);
  }
  if (host.empty()) return std::nullopt;
  o.host = std::string(host);
  for (auto& c : o.host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  o.port = port.empty() ? (o.scheme == "http" ? "80" : "443") : std::string(port);
  return o;
}

bool configured_service(const Origin& link) {
  for (const char* name : {"QUOR_DPIMDB_URL", "QUOR_GETLINK_BASE", "QUOR_STREAMING_URL", "QUOR_SEARCH_SERVICE_URL"}) {
    // An unset service yields an empty text, which has no origin and so matches nothing.
    const auto service = origin_of(quor_config(name, ""));
    if (service && service->scheme == link.scheme && service->host == link.host && service->port == link.port)
      return true;
  }
  return false;
}

bool internal_v4(std::uint32_t a) {
  const auto in = [a](std::uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
  return in(0x00000000, 8) || in(0x0a000000, 8) || in(0x64400000, 10) || in(0x7f000000, 8) || in(0xa9fe0000, 16) ||
         in(0xac100000, 12) || in(0xc0a80000, 16) || a >= 0xe0000000;
}

bool internal_v6(const in6_addr& a) {
  const unsigned char* b = a.s6_addr;
  if (IN6_IS_ADDR_V4MAPPED(&a) || IN6_IS_ADDR_V4COMPAT(&a))
    return internal_v4((std::uint32_t{b[12]} << 24) | (b[13] << 16) | (b[14] << 8) | b[15]);
  return IN6_IS_ADDR_UNSPECIFIED(&a) || IN6_IS_ADDR_LOOPBACK(&a) || IN6_IS_ADDR_LINKLOCAL(&a) ||
         IN6_IS_ADDR_SITELOCAL(&a) || IN6_IS_ADDR_MULTICAST(&a) || (b[0] & 0xfe) == 0xfc;
}

// Every address of `host` is public; false when it does not resolve.
bool resolves_public(const std::string& host) {
  addrinfo hints{};
  // Naming one socket type keeps getaddrinfo from listing each address once per type; the family
  // stays open, so both IPv4 and IPv6 are returned.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, ::freeaddrinfo);
  for (const addrinfo* ai = found; ai; ai = ai->ai_next) {
    if (ai->ai_family == AF_INET) {
      // One internal address refuses the whole host, even beside public ones, since the fetch
      // might pick any of them.
      if (internal_v4(ntohl(reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr))) return false;
    } else if (ai->ai_family == AF_INET6) {
      if (internal_v6(reinterpret_cast<const sockaddr_in6*>(ai->ai_addr)->sin6_addr)) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

bool uw_probe_host_ok(std::string_view link) {
  const auto origin = origin_of(link);
  if (!origin) return false;
  return configured_service(*origin) || resolves_public(origin->host);
}

}  // namespace quor::api
