/*
 * Reads a posted form from standard input and looks up single fields in it by scanning the
 * "&"-separated pairs on each call, without building a table.
 */
#include "web/core/form.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/fd_io.h"
#include "common/text_codec.h"

namespace quor::web {

std::string quor_form_body() {
  const char* length = std::getenv("CONTENT_LENGTH");
  if (!length || !*length) return {};
  char* end = nullptr;
  const long long n = std::strtoll(length, &end, 10);
  if (n <= 0) return {};
  const std::size_t want =
      static_cast<unsigned long long>(n) < QUOR_FORM_MAX ? static_cast<std::size_t>(n) : QUOR_FORM_MAX;
  return read_upto(STDIN_FILENO, want);
}

std::optional<std::string> quor_form_field(std::string_view body, std::string_view name) {
  while (true) {
    const auto amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    const auto eq = pair.find('=');
    // The name is decoded before the comparison, so "a%62=1" matches "ab". A pair without "=" is
    // all name and yields an empty value, not none.
    if (percent_decode(pair.substr(0, eq)) == name)
      return eq == std::string_view::npos ? std::string() : percent_decode(pair.substr(eq + 1));
    if (amp == std::string_view::npos) return std::nullopt;
    body.remove_prefix(amp + 1);
  }
}

}  // namespace quor::web
