// The proxies whose word about the client counts: SERVER_TRUSTED_PROXIES, a list of
// addresses and CIDR ranges (IPv4 and IPv6, separated by commas or blanks). Empty by
// default, so that a direct set-up believes no header. From a trusted peer the client is
// the right-most address of X-Forwarded-For (or of the "for=" parameters of Forwarded)
// that is not itself a trusted proxy; from any other peer those headers mean nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TrustedProxies {
 public:
  // None when an item is neither an address nor a range ("192.0.2.0/24", "fd00::/8").
  static std::optional<TrustedProxies> parse(std::string_view list);

  bool empty() const { return ranges_.empty(); }
  bool trusts(std::string_view address) const;

  // The client behind `peer`: `peer` itself unless it is trusted; then the right-most
  // untrusted hop of `forwarded_for` (the X-Forwarded-For values in order, joined with
  // commas) or, without it, of the "for=" hops of `forwarded`. When every hop is trusted,
  // the left-most one; a hop that is no address stops the walk at the trusted hop after it.
  std::string client(std::string_view peer, std::string_view forwarded_for, std::string_view forwarded) const;

 private:
  struct Range {
    std::array<std::uint8_t, 16> bytes{};  // IPv4 in the first four
    bool v4 = false;
    int bits = 0;
  };
  static bool contains(const Range& range, const Range& address);

  std::vector<Range> ranges_;
};

// The address of one hop as proxies write it: "192.0.2.7", "192.0.2.7:4711",
// "2001:db8::1", "[2001:db8::1]:4711", optionally in double quotes; in canonical text,
// none when it is no address ("unknown", an obfuscated "_name").
std::optional<std::string> forwarded_hop_address(std::string_view hop);
