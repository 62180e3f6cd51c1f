/*
 * Appends and clears inside a fixed buffer of cap_ + 1 bytes, the extra byte leaving room for the
 * terminator.
 */
#include "launcher/secret.h"

#include <string.h>

bool SecretText::append(std::string_view text) {
  const std::size_t n = text.size() < cap_ - len_ ? text.size() : cap_ - len_;
  memcpy(buf_.get() + len_, text.data(), n);
  len_ += n;
  buf_[len_] = '\0';
  return n == text.size();
}

void SecretText::wipe() {
  explicit_bzero(buf_.get(), cap_ + 1);
  len_ = 0;
}
