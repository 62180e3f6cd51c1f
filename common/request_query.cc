#include "common/request_query.h"

#include <cstdlib>

#include "common/env.h"
#include "common/text_codec.h"

namespace {

struct QueryText {
  std::string text;
  bool decode = false;
};

QueryText choose_query() {
  const std::string uri = env_text("REQUEST_URI");
  const std::string qs = env_text("QUERY_STRING");
  const bool raw_flag = env_text("DVQ_QS_IS_RAW").starts_with('1');
  if (!uri.empty()) {
    const auto q = uri.find('?');
    std::string part = q == std::string::npos ? "" : uri.substr(q + 1);
    // The server may hand over the query already decoded; the raw text from the request
    // target is then decoded here, so an encoded "&" or "=" inside a value stays in it.
    if (part == qs || percent_decode(part) == qs) return {std::move(part), true};
  }
  return {qs, raw_flag};
}

}  // namespace

std::optional<std::string> request_query_param(std::string_view name) {
  const QueryText q = choose_query();
  std::string_view rest = q.text;
  if (q.decode) rest = rest.substr(0, rest.find('#'));  // "#" ends the whole query
  while (true) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const auto eq = pair.find('=');
    const std::string_view raw_name = pair.substr(0, eq);
    const bool match = q.decode ? percent_decode(raw_name) == name : raw_name == name;
    if (match) {
      if (eq == std::string_view::npos) return std::string();
      const std::string_view value = pair.substr(eq + 1);
      return q.decode ? percent_decode(value) : std::string(value);
    }
    if (amp == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(amp + 1);
  }
}
