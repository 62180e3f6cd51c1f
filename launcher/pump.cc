/*
 * Moves a daemon's pipe to a stdio stream on a thread of its own, cutting the bytes into lines and
 * putting the daemon's name before each. The thread polls the pipe beside an eventfd: end of file
 * ends the loop in the normal way, and the destructor's write to the eventfd ends it early. Either
 * way a pending partial line is printed before the promise is fulfilled.
 */
#include "launcher/pump.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "launcher/journal.h"

void LineSplitter::feed(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\r') continue;
    if (c == '\n') {
      flush_line();
      continue;
    }
    line_.push_back(c);
    // Tested after the push, so a line of exactly PUMP_LINE_MAX bytes goes out here, and the line
    // feed after it finds line_ empty and emits nothing.
    if (line_.size() >= PUMP_LINE_MAX) flush_line();
  }
}

void LineSplitter::finish() { flush_line(); }

void LineSplitter::flush_line() {
  if (!line_.empty()) emit_(line_);
  line_.clear();
}

std::string daemon_log_line(std::string_view name, std::string_view line, char priority, bool journal) {
  if (line.size() >= 3 && line[0] == '<' && line[1] >= '0' && line[1] <= '7' && line[2] == '>') {
    priority = line[1];
    line.remove_prefix(3);
  }
  std::string text;
  text.reserve(line.size() + name.size() + 8);
  if (journal) text.append(1, '<').append(1, priority).append(1, '>');
  text.append(1, '[').append(name).append("] ").append(line).append(1, '\n');
  return text;
}

OutputPump::OutputPump(std::string name, UniqueFd fd, std::FILE* out, char priority)
    : fd_(std::move(fd)), wake_(::eventfd(0, EFD_CLOEXEC)), done_future_(done_.get_future()) {
  thread_ = std::thread(&OutputPump::run, this, std::move(name), out, priority);
}

OutputPump::~OutputPump() {
  if (wake_) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_.get(), &one, sizeof one);
  }
  // The thread uses fd_, wake_ and done_, so it must end before the members are destroyed.
  if (thread_.joinable()) thread_.join();
}

bool OutputPump::wait_done(std::chrono::milliseconds limit) {
  return done_future_.wait_for(limit) == std::future_status::ready;
}

void OutputPump::run(std::string name, std::FILE* out, char priority) {
  // Stop signals belong to the main thread.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop_signals, sig);
  ::pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  const bool journal = journal_in_use();
  LineSplitter lines([&](std::string_view line) {
    const std::string text = daemon_log_line(name, line, priority, journal);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
  });

  pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
  char block[PUMP_BLOCK];
  for (;;) {
    if (::poll(fds, wake_ ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Tested before the read, which would block if only the eventfd had woken the poll.
    if (fds[1].revents != 0) break;  // abandoned
    const ssize_t n = ::read(fd_.get(), block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    lines.feed(std::string_view(block, static_cast<std::size_t>(n)));
  }
  lines.finish();
  done_.set_value();
}
