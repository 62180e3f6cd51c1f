#include "web/core/query.h"

#include <cstdlib>

#include "common/text_codec.h"

namespace quor::web {

namespace {

std::string env_text(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

struct QueryText {
  std::string text;
  bool decode = false;
};

// The route server may hand over QUERY_STRING already decoded. The raw text from the
// request target is preferred then, so an encoded "&" or "=" inside a value stays in it.
QueryText choose_query() {
  const std::string uri = env_text("REQUEST_URI");
  const std::string qs = env_text("QUERY_STRING");
  const bool raw_flag = env_text("DVQ_QS_IS_RAW").starts_with('1');
  if (!uri.empty()) {
    const auto q = uri.find('?');
    std::string part = q == std::string::npos ? "" : uri.substr(q + 1);
    if (part == qs || percent_decode(part) == qs) return {std::move(part), true};
  }
  return {qs, raw_flag};
}

bool param_is(std::string_view name, std::string_view value) {
  const auto v = dvq_get(name);
  return v && *v == value;
}

}  // namespace

std::optional<std::string> dvq_get(std::string_view name) {
  const QueryText q = choose_query();
  std::string_view rest = q.text;
  if (q.decode) rest = rest.substr(0, rest.find('#'));  // "#" ends the whole query
  while (true) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const auto eq = pair.find('=');
    const std::string_view raw_name = pair.substr(0, eq);
    if (q.decode ? percent_decode(raw_name) == name : raw_name == name) {
      if (eq == std::string_view::npos) return std::string();
      const std::string_view value = pair.substr(eq + 1);
      return q.decode ? percent_decode(value) : std::string(value);
    }
    if (amp == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(amp + 1);
  }
}

std::optional<std::string> quor_query(std::string_view name) {
  auto v = dvq_get(name);
  if (v && v->size() > 511) v->resize(511);
  return v;
}

bool quor_wants_json() { return param_is("format", "json"); }

bool quor_wants_bare() { return param_is("header", "0") || param_is("embed", "1") || param_is("no_header", "1"); }

}  // namespace quor::web
