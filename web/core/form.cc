#include "form.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "fd_io.h"
#include "query.h"

std::string quor_form_body() {
  const char* length = std::getenv("CONTENT_LENGTH");
  if (!length || !*length) return {};
  char* end = nullptr;
  const long long n = std::strtoll(length, &end, 10);
  if (n <= 0) return {};
  const std::size_t want = static_cast<unsigned long long>(n) < QUOR_FORM_MAX ? static_cast<std::size_t>(n) : QUOR_FORM_MAX;
  return read_upto(STDIN_FILENO, want);
}

std::optional<std::string> quor_form_field(std::string_view body, std::string_view name) {
  while (true) {
    const auto amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    const auto eq = pair.find('=');
    if (dvq_decode(pair.substr(0, eq)) == name)
      return eq == std::string_view::npos ? std::string() : dvq_decode(pair.substr(eq + 1));
    if (amp == std::string_view::npos) return std::nullopt;
    body.remove_prefix(amp + 1);
  }
}
