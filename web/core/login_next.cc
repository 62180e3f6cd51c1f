/*
 * Tests how the address begins, then scans its bytes, giving "/" at the first mismatch.
 */
#include "web/core/login_next.h"

namespace quor::web {

std::string quor_login_next(std::string_view next) {
  if (next.size() < 1 || next[0] != '/' || (next.size() > 1 && (next[1] == '/' || next[1] == '\\'))) return "/";
  // Unsigned, so bytes from 0x80 up, as in UTF-8, do not compare below 0x20.
  for (unsigned char c : next)
    if (c < 0x20 || c == 0x7f || c == '\\') return "/";
  return std::string(next);
}

}  // namespace quor::web
