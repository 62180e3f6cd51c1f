/*
 * Turns an Accept-Encoding header into weights in thousandths for gzip, brotli and "*". The header
 * is cut at commas and each element at semicolons; a coding named more than once keeps its highest
 * weight, and other codings are passed over.
 */
#include "common/accept_encoding.h"

#include <algorithm>
#include <optional>

#include "common/http_text.h"

using quor::iequals;
using quor::trim_ows;

namespace {

// "1", "0.5", "0.000": thousandths; none for anything else (the element is then ignored).
std::optional<int> parse_qvalue(std::string_view text) {
  if (text.empty() || (text[0] != '0' && text[0] != '1')) return std::nullopt;
  int value = (text[0] - '0') * 1000;
  if (text.size() == 1) return value;
  // At most five characters leave room for three decimals, so the scale is still 1 at the last
  // digit.
  if (text[1] != '.' || text.size() > 5) return std::nullopt;
  int scale = 100;
  for (const char c : text.substr(2)) {
    if (c < '0' || c > '9') return std::nullopt;
    // "0.85" gives 0 + 8 * 100 + 5 * 10 = 850.
    value += (c - '0') * scale;
    scale /= 10;
  }
  // "1.000" passes, while "1.5" adds up to 1500 and is refused.
  return value > 1000 ? std::nullopt : std::optional<int>(value);
}

}  // namespace

AcceptedCodings read_accept_encoding(std::string_view header) {
  AcceptedCodings out;
  while (!header.empty()) {
    const auto comma = header.find(',');
    std::string_view element = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);

    const auto semi = element.find(';');
    const std::string_view coding = trim_ows(element.substr(0, semi));
    // An element without a q parameter has full weight.
    int q = 1000;
    if (semi != std::string_view::npos) {
      std::string_view params = element.substr(semi + 1);
      while (!params.empty()) {
        const auto next = params.find(';');
        const std::string_view param = trim_ows(params.substr(0, next));
        params = next == std::string_view::npos ? std::string_view() : params.substr(next + 1);
        if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && trim_ows(param.substr(1)).starts_with('=')) {
          const auto value = parse_qvalue(trim_ows(trim_ows(param.substr(1)).substr(1)));
          // With several q parameters the last one decides, so a good one after a malformed one
          // clears the -1.
          q = value ? *value : -1;
        }
      }
      if (q < 0) continue;  // a malformed weight: the element says nothing reliable
    }
    if (iequals(coding, "gzip") || iequals(coding, "x-gzip")) {
      // "gzip;q=0" raises -1 to 0, which keeps a refused coding apart from one not named.
      out.gzip = std::max(out.gzip, q);
    } else if (iequals(coding, "br")) {
      out.brotli = std::max(out.brotli, q);
    } else if (coding == "*") {
      out.any = std::max(out.any, q);
    }
  }
  return out;
}
