// The peers allowed to reach the routes: SERVER_IP_WHITELIST, a comma list of addresses.
// An empty list allows every peer. Addresses are compared in their canonical text form, so
// "127.000.0.1"-style spellings cannot slip past and IPv4-mapped IPv6 peers count as IPv4.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Whitelist {
 public:
  // None when an item is not an IPv4 or IPv6 address.
  static std::optional<Whitelist> parse(std::string_view list);

  bool allows(std::string_view peer) const;
  bool empty() const { return addresses_.empty(); }
  // True when the list names addresses and every one is a loopback address.
  bool only_loopback() const;

  // The canonical text of an address ("::ffff:1.2.3.4" becomes "1.2.3.4"), none when
  // `text` is not an address.
  static std::optional<std::string> canonical(std::string_view text);

 private:
  std::vector<std::string> addresses_;
};
