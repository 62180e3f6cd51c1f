#include "common/trusted_proxies.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

#include "common/http_text.h"
#include "common/ip_address.h"

using quor::iequals;
using quor::trim_ows;

namespace {

// Splits `list` at any of `separators`, skipping empty items.
template <typename F>
void for_each_item(std::string_view list, std::string_view separators, F&& f) {
  while (!list.empty()) {
    const auto at = list.find_first_of(separators);
    const auto item = trim_ows(list.substr(0, at));
    if (!item.empty()) f(item);
    // Without the break, npos + 1 would be 0, nothing would be removed and the loop would not end.
    if (at == std::string_view::npos) break;
    list.remove_prefix(at + 1);
  }
}

// The "for=" values of a Forwarded header, element by element in order.
std::vector<std::string_view> forwarded_for_hops(std::string_view forwarded) {
  std::vector<std::string_view> hops;
  for_each_item(forwarded, ",", [&hops](std::string_view element) {
    for_each_item(element, ";", [&hops](std::string_view pair) {
      const auto eq = pair.find('=');
      if (eq != std::string_view::npos && iequals(trim_ows(pair.substr(0, eq)), "for")) {
        hops.push_back(trim_ows(pair.substr(eq + 1)));
      }
    });
  });
  return hops;
}

}  // namespace

std::optional<std::string> forwarded_hop_address(std::string_view hop) {
  hop = trim_ows(hop);
  if (hop.size() >= 2 && hop.front() == '"' && hop.back() == '"') hop = hop.substr(1, hop.size() - 2);
  // Brackets mark IPv6, with or without a port. Without them, exactly one colon means that a port
  // follows; two or more, as in "2001:db8::1", leave the text whole.
  if (hop.starts_with('[')) {
    const auto close = hop.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const auto rest = hop.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
    hop = hop.substr(1, close - 1);
  } else if (const auto colon = hop.find(':');
             colon != std::string_view::npos && hop.find(':', colon + 1) == std::string_view::npos) {
    hop = hop.substr(0, colon);  // IPv4 with a port
  }
  return canonical_ip_address(hop);
}

std::optional<TrustedProxies> TrustedProxies::parse(std::string_view list) {
  TrustedProxies proxies;
  bool good = true;
  for_each_item(list, ", \t", [&](std::string_view item) {
    const auto slash = item.find('/');
    const auto canonical = canonical_ip_address(item.substr(0, slash));
    if (!canonical) {
      // The return leaves only this item, not the walk, so the flag carries the failure: one bad
      // item makes the whole list none.
      good = false;
      return;
    }
    Range range;
    range.v4 = inet_pton(AF_INET, canonical->c_str(), range.bytes.data()) == 1;
    if (!range.v4) inet_pton(AF_INET6, canonical->c_str(), range.bytes.data());
    const int max_bits = range.v4 ? 32 : 128;
    range.bits = max_bits;
    if (slash != std::string_view::npos) {
      const auto bits_text = item.substr(slash + 1);
      // from_chars stops at the first character it cannot use without reporting an error, so `end`
      // is compared too: "8x" reads 8 and stops before "x". It also accepts "-1", hence the lower
      // bound.
      const auto [end, ec] = std::from_chars(bits_text.data(), bits_text.data() + bits_text.size(), range.bits);
      if (bits_text.empty() || ec != std::errc() || end != bits_text.data() + bits_text.size() || range.bits < 0 ||
          range.bits > max_bits) {
        good = false;
        return;
      }
    }
    proxies.ranges_.push_back(range);
  });
  if (!good) return std::nullopt;
  return proxies;
}

bool TrustedProxies::contains(const Range& range, const Range& address) {
  if (range.v4 != address.v4) return false;
  const int whole = range.bits / 8, rest = range.bits % 8;
  if (std::memcmp(range.bytes.data(), address.bytes.data(), static_cast<std::size_t>(whole)) != 0) return false;
  // Also keeps a /128 range from reading byte 16, past the array.
  if (rest == 0) return true;
  const auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
  return (range.bytes[whole] & mask) == (address.bytes[whole] & mask);
}

bool TrustedProxies::trusts(std::string_view address) const {
  if (ranges_.empty()) return false;
  const auto canonical = canonical_ip_address(address);
  if (!canonical) return false;
  Range a;
  a.v4 = inet_pton(AF_INET, canonical->c_str(), a.bytes.data()) == 1;
  if (!a.v4 && inet_pton(AF_INET6, canonical->c_str(), a.bytes.data()) != 1) return false;
  for (const Range& r : ranges_) {
    if (contains(r, a)) return true;
  }
  return false;
}

std::string TrustedProxies::client(std::string_view peer, std::string_view forwarded_for,
                                   std::string_view forwarded) const {
  std::string client = canonical_ip_address(peer).value_or(std::string(peer));
  if (!trusts(client)) return client;
  std::vector<std::string_view> hops;
  // X-Forwarded-For wins whenever it is not blank; the two headers are never mixed.
  if (!trim_ows(forwarded_for).empty()) {
    for_each_item(forwarded_for, ",", [&hops](std::string_view hop) { hops.push_back(hop); });
  } else {
    hops = forwarded_for_hops(forwarded);
  }
  for (auto it = hops.rbegin(); it != hops.rend(); ++it) {
    auto address = forwarded_hop_address(*it);
    if (!address) break;
    client = std::move(*address);
    if (!trusts(client)) break;
  }
  return client;
}
