/*
 * Reads query parameters and the body of a request from the process environment and standard
 * input. The query readers all go through dvq_get, so text that is not UTF-8 ends the process
 * before a caller sees it. Cutting, number parsing and the profile rule are applied to the decoded
 * value.
 */
#include "api/core/request.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "api/core/config.h"
#include "api/core/files.h"
#include "api/core/response.h"
#include "common/env.h"
#include "common/fd_io.h"
#include "common/request_query.h"
#include "common/utf8.h"

namespace quor::api {

std::optional<std::string> dvq_get(std::string_view name) {
  auto value = request_query_param(name);
  // Text that is not UTF-8 is refused before anything is asked of a service: it could not
  // be matched, kept or answered. A Latin-1 word is not guessed at either; the browser's
  // own forms send UTF-8.
  if (value && !utf8_valid(*value))
    quor_json_err(400, "bad_request", "the address holds text that is not UTF-8 (" + std::string(name) + "=)");
  return value;
}

std::optional<int> quor_profile_from(std::optional<std::string_view> query_value, int configured) {
  // A bad configured number falls back to 0 without complaint, while a bad number in the query is
  // refused below.
  if (!query_value || query_value->empty()) return configured >= 0 && configured <= QUOR_PROFILE_MAX ? configured : 0;
  const std::string_view text = *query_value;
  // Two digits at most, so atoi cannot overflow: "07" gives 7, "007" is refused here and "65" by
  // the range check.
  if (text.size() > 2 || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const int n = std::atoi(std::string(text).c_str());
  if (n > QUOR_PROFILE_MAX) return std::nullopt;
  return n;
}

int quor_request_profile() {
  const auto given = dvq_get("profile");
  const auto profile = quor_profile_from(given, quor_config_int("QUOR_PROFILE_ID", 0));
  if (!profile) quor_json_err(400, "bad_request", QUOR_PROFILE_REFUSAL);
  return *profile;
}

std::optional<std::string> quor_query(std::string_view name, std::size_t size) {
  auto v = dvq_get(name);
  // `size` counts a terminating NUL, so 4 keeps three bytes; 0 is handled apart because 0 - 1
  // would wrap to a huge limit.
  const std::size_t max = size == 0 ? 0 : size - 1;
  if (v && v->size() > max) v->resize(max);
  return v;
}

int quor_query_int(std::string_view name, int fallback) {
  const auto v = dvq_get(name);
  if (!v || v->empty()) return fallback;
  const auto n = quor_parse_ll(std::string_view(*v).substr(0, 31));
  if (!n) return fallback;
  long long r = *n;
  // Both ends outside 32 bits land on the ceiling: -5000000000 gives 1000000000, whereas -5 stays
  // as it is and gives the fallback.
  if (r < INT_MIN || r > INT_MAX || r > 1000000000) r = 1000000000;
  return r <= 0 ? fallback : static_cast<int>(r);
}

std::optional<std::string> quor_request_body() {
  if (const std::string file = env_text("POST_BODY_FILE"); !file.empty()) {
    // A file that cannot be read is no error; control falls through to standard input.
    if (auto data = quor_read_file(file)) return data;
  }
  const std::string cl = env_text("CONTENT_LENGTH");
  if (cl.empty()) return std::nullopt;
  const auto n = quor_parse_ll(cl);
  if (!n || *n <= 0) return std::nullopt;
  // The length is known to be positive here, so the cast to unsigned keeps its value.
  const std::size_t want = std::min<unsigned long long>(static_cast<unsigned long long>(*n), QUOR_BODY_MAX);
  return read_upto(STDIN_FILENO, want);
}

}  // namespace quor::api
