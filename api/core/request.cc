#include "api/core/request.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "api/core/config.h"
#include "api/core/files.h"
#include "common/fd_io.h"
#include "common/text_codec.h"

namespace quor::api {

namespace {

std::string env_text(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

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

std::optional<std::string> dvq_get(std::string_view name) {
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

std::string quor_query(std::string_view name, std::size_t size) {
  if (size == 0) return {};
  std::string v = dvq_get(name).value_or("");
  if (v.size() > size - 1) v.resize(size - 1);
  return v;
}

int quor_query_int(std::string_view name, int fallback) {
  const auto v = dvq_get(name);
  if (!v || v->empty()) return fallback;
  const auto n = quor_parse_ll(std::string_view(*v).substr(0, 31));
  if (!n) return fallback;
  long long r = *n;
  if (r < INT_MIN || r > INT_MAX || r > 1000000000) r = 1000000000;
  return r <= 0 ? fallback : static_cast<int>(r);
}

std::optional<std::string> quor_request_body() {
  if (const std::string file = env_text("POST_BODY_FILE"); !file.empty()) {
    if (auto data = quor_read_file(file)) return data;
  }
  const std::string cl = env_text("CONTENT_LENGTH");
  if (cl.empty()) return std::nullopt;
  const auto n = quor_parse_ll(cl);
  if (!n || *n <= 0) return std::nullopt;
  const std::size_t want = std::min<unsigned long long>(static_cast<unsigned long long>(*n), QUOR_BODY_MAX);
  return read_upto(STDIN_FILENO, want);
}

}  // namespace quor::api
