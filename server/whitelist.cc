/*
 * Turns a comma list into canonical address texts and matches peers by plain string equality,
 * which is why both sides go through canonical().
 */
#include "server/whitelist.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "common/http_text.h"
#include "common/ip_address.h"

using quor::trim_ows;

std::optional<std::string> Whitelist::canonical(std::string_view text) { return canonical_ip_address(text); }

std::optional<Whitelist> Whitelist::parse(std::string_view list) {
  Whitelist w;
  while (true) {
    const auto comma = list.find(',');
    const auto item = trim_ows(list.substr(0, comma));
    // Blank items are skipped: "a, ,b" has two items, and "," alone gives an empty list.
    if (!item.empty()) {
      auto address = canonical(item);
      if (!address) return std::nullopt;
      w.addresses_.push_back(std::move(*address));
    }
    // Must come before remove_prefix(): npos + 1 wraps to 0, which would remove nothing and loop
    // forever.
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
