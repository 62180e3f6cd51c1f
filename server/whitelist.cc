#include "server/whitelist.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "common/http_text.h"

using quor::trim_ows;

namespace {}  // namespace

std::optional<std::string> Whitelist::canonical(std::string_view text) {
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
  std::string s(text);
  char out[INET6_ADDRSTRLEN];
  in_addr v4{};
  if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
    return std::string(inet_ntop(AF_INET, &v4, out, sizeof out));
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, s.c_str(), &v6) != 1) return std::nullopt;
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    std::memcpy(&v4, &v6.s6_addr[12], sizeof v4);
    return std::string(inet_ntop(AF_INET, &v4, out, sizeof out));
  }
  return std::string(inet_ntop(AF_INET6, &v6, out, sizeof out));
}

std::optional<Whitelist> Whitelist::parse(std::string_view list) {
  Whitelist w;
  while (true) {
    const auto comma = list.find(',');
    const auto item = trim_ows(list.substr(0, comma));
    if (!item.empty()) {
      auto address = canonical(item);
      if (!address) return std::nullopt;
      w.addresses_.push_back(std::move(*address));
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return w;
}

bool Whitelist::allows(std::string_view peer) const {
  if (addresses_.empty()) return true;
  const auto address = canonical(peer);
  return address && std::find(addresses_.begin(), addresses_.end(), *address) != addresses_.end();
}

bool Whitelist::only_loopback() const {
  return !addresses_.empty() && std::all_of(addresses_.begin(), addresses_.end(),
                                            [](const std::string& a) { return a.starts_with("127.") || a == "::1"; });
}
