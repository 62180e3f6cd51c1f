/*
 * Reads a secret byte by byte and keeps the terminal from echoing meanwhile. The mode to restore
 * is shared by EchoOff and the signal handler, with g_tty_fd at -1 while there is nothing to
 * restore. There is room for one mode, so only one EchoOff may be in force at a time: a second
 * would save the silenced mode over the real one.
 */
#include "launcher/terminal.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The mode to restore, kept where a signal handler can reach it.
int g_tty_fd = -1;
struct termios g_tty_saved;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_old_actions[sizeof kEndingSignals / sizeof kEndingSignals[0]];

// The raised signal stays blocked until the handler returns; then it ends the process by its
// default action, with the terminal already restored.
void restore_and_reraise(int sig) {
  ::tcsetattr(g_tty_fd, TCSANOW, &g_tty_saved);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

bool read_secret_line(int fd, SecretText& out) {
  out.wipe();
  bool any = false;
  char c;
  for (;;) {
    // Single-byte reads take nothing past the line feed, which leaves the next line for the next
    // call.
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    any = true;
    if (c == '\n') break;
    out.push_back(c);
  }
  while (!out.empty() && out.view().back() == '\r') out.pop_back();
  return any;
}

EchoOff::EchoOff(int fd) {
  struct termios mode;
  if (!::isatty(fd) || ::tcgetattr(fd, &mode) != 0) return;
  g_tty_fd = fd;
  g_tty_saved = mode;
  struct sigaction sa {};
  sa.sa_handler = restore_and_reraise;
  sigemptyset(&sa.sa_mask);
  // The handlers go in before echo goes off, so a signal in between still finds a mode to restore.
  for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
    ::sigaction(kEndingSignals[i], &sa, &g_old_actions[i]);
  }
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  active_ = ::tcsetattr(fd, TCSAFLUSH, &mode) == 0;
}

EchoOff::~EchoOff() {
  if (g_tty_fd < 0) return;
  ::tcsetattr(g_tty_fd, TCSANOW, &g_tty_saved);
  for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
    ::sigaction(kEndingSignals[i], &g_old_actions[i], nullptr);
  }
  g_tty_fd = -1;
}
