// Reading the sign-in answers from standard input: whole lines straight from the file
// descriptor (no stdio buffer keeps a copy of a password), and echo switched off while a
// password is typed on a terminal.
#pragma once

#include <termios.h>

#include "launcher/secret.h"

// Reads one line into `out` (which is cleared first): bytes past its capacity are read
// and dropped up to the line feed; trailing carriage returns are removed. False at end
// of input before any byte.
bool read_secret_line(int fd, SecretText& out);

// While alive, a terminal on `fd` does not echo; the old mode comes back when it goes away,
// and also when a signal ends the process meanwhile. Does nothing when `fd` is no terminal.
class EchoOff {
 public:
  explicit EchoOff(int fd);
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  ~EchoOff();
  bool active() const { return active_; }

 private:
  bool active_ = false;
};
