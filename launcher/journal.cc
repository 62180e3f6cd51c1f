/*
 * Puts a syslog priority in front of each line the process prints, by swapping stdout and stderr
 * for custom stdio streams. use_journal_priorities() installs the streams and sets the flag that
 * journal_in_use() and journal_line() read. From then on printed text passes through
 * prefixed_write(), which adds the prefixes and hands the result to write_all() for the real
 * descriptor.
 */
#include "launcher/journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool journal_active = false;

// Device and inode are compared together, since an inode number is unique only within its device.
bool is_stream(int fd, unsigned long long dev, unsigned long long ino) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

// A stdio stream that puts a priority prefix before every line it passes on to `fd`.
struct PrefixedStream {
  int fd;
  const char* prefix;
  bool at_line_start = true;
};

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

ssize_t prefixed_write(void* cookie, const char* data, std::size_t size) {
  auto* s = static_cast<PrefixedStream*>(cookie);
  std::string out;
  out.reserve(size + 16);
  // With the prefix <3>, the text "<4>low\nnext\n" goes out as "<4>low\n<3>next\n".
  for (std::size_t i = 0; i < size; ++i) {
    const bool own_priority =
        i + 2 < size && data[i] == '<' && data[i + 1] >= '0' && data[i + 1] <= '7' && data[i + 2] == '>';
    if (s->at_line_start && !own_priority) out += s->prefix;
    out += data[i];
    // Kept in the stream between calls, so a line that arrives in two pieces gets one prefix.
    s->at_line_start = data[i] == '\n';
  }
  write_all(s->fd, out.data(), out.size());
  // Reports the caller's size, not the longer prefixed one, because stdio counts its own bytes.
  return static_cast<ssize_t>(size);
}

std::FILE* prefixed(int fd, const char* prefix, int buffering) {
  // Static, because the stream keeps a pointer to its entry after this function returns.
  static PrefixedStream streams[2];
  auto* s = &streams[fd == STDERR_FILENO ? 1 : 0];
  *s = {fd, prefix, true};
  cookie_io_functions_t io{};
  io.write = prefixed_write;
  std::FILE* f = ::fopencookie(s, "w", io);
  if (f) std::setvbuf(f, nullptr, buffering, 0);
  return f;
}

}  // namespace

bool journal_attached() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  unsigned long long dev = 0, ino = 0;
  if (!stream || std::sscanf(stream, "%llu:%llu", &dev, &ino) != 2) return false;
  return is_stream(STDOUT_FILENO, dev, ino) || is_stream(STDERR_FILENO, dev, ino);
}

void use_journal_priorities() {
  // Text still buffered in the old streams goes out first, so it stays ahead of later lines.
  std::fflush(stdout);
  std::fflush(stderr);
  if (std::FILE* out = prefixed(STDOUT_FILENO, "<6>", _IOLBF)) stdout = out;
  if (std::FILE* err = prefixed(STDERR_FILENO, "<3>", _IOLBF)) stderr = err;
  journal_active = true;
}

bool journal_in_use() { return journal_active; }

const char* journal_line(const char* plain, const char* prefixed_text) {
  return journal_active ? prefixed_text : plain;
}
