// IP addresses as text: one canonical spelling per address, so that a list of addresses can
// be matched without "127.000.0.1"-style spellings slipping past, and IPv4-mapped IPv6
// addresses count as the IPv4 address they carry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The canonical text of an address ("::ffff:1.2.3.4" becomes "1.2.3.4"), none when `text`
// is not an IPv4 or IPv6 address.
std::optional<std::string> canonical_ip_address(std::string_view text);
