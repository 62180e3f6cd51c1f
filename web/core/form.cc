#include "form.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "query.h"

std::string quor_form_body() {
  const char* length = std::getenv("CONTENT_LENGTH");
  if (!length || !*length) return {};
  char* end = nullptr;
  const long long n = std::strtoll(length, &end, 10);
  if (n <= 0) return {};
  const std::size_t want = static_cast<unsigned long long>(n) < QUOR_FORM_MAX ? static_cast<std::size_t>(n) : QUOR_FORM_MAX;
  std::string body(want, '\0');
  std::size_t got = 0;
  while (got < want) {
    const ssize_t r = ::read(STDIN_FILENO, body.data() + got, want - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  body.resize(got);
  return body;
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
