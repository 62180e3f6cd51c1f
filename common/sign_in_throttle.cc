/*
 * Slows repeated sign-in attempts from one address, with a small record file per address.
 * Constructing a SignInAttempt locks and reads the record, then either sets a wait or counts the
 * attempt as a failure in advance. The caller reports success through passed(), which clears the
 * record; without that call the failure stands.
 */
#include "common/sign_in_throttle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "common/files.h"
#include "common/text_ids.h"

namespace {

struct Count {
  int failures = 0;
  long long last = 0;
};

// Every record has the same length, so rewriting one never needs a new block of the disk
// once the file exists.
constexpr std::size_t RECORD = 32;

// Empty or unreadable text gives a zero count, so a file just created starts from nothing.
Count parse(std::string_view text) {
  Count c;
  const auto space = text.find(' ');
  if (space == std::string_view::npos) return {};
  const auto nl = text.find('\n', space);
  const char* end = text.data() + (nl == std::string_view::npos ? text.size() : nl);
  if (std::from_chars(text.data(), text.data() + space, c.failures).ec != std::errc() ||
      std::from_chars(text.data() + space + 1, end, c.last).ec != std::errc() || c.failures < 0)
    return {};
  return c;
}

// Ten digits, a space and twenty digits make 31 characters, and the newline fills RECORD.
std::string format(const Count& c) {
  char line[RECORD + 1];
  std::snprintf(line, sizeof line, "%010d %020lld", c.failures, c.last);
  return std::string(line, RECORD - 1) + "\n";
}

// The wait is 1 at QUOR_THROTTLE_FREE failures, 8 at three more, and stops doubling after ten, all
// capped by QUOR_THROTTLE_MAX_WAIT.
int wait_after(const Count& c) {
  if (c.failures < QUOR_THROTTLE_FREE) return 0;
  const int doublings = std::min(c.failures - QUOR_THROTTLE_FREE, 10);
  return std::min(1 << doublings, QUOR_THROTTLE_MAX_WAIT);
}

std::string failure(const char* what) { return std::string("cannot record sign-in attempts: ") + what; }

bool write_record(int fd, const Count& c) {
  const std::string record = format(c);
  const ssize_t n = ::pwrite(fd, record.data(), record.size(), 0);
  return n == static_cast<ssize_t>(record.size()) && ::ftruncate(fd, static_cast<off_t>(record.size())) == 0;
}

}  // namespace

std::string quor_throttle_dir(const std::string& data_dir) { return data_dir + "/throttle"; }

SignInAttempt::SignInAttempt(const std::string& dir, std::string_view addr, long long now)
    : path_(dir + "/" + quor_hash_hex(addr.empty() ? std::string_view("-") : addr)) {
  quor_mkdir_p(dir);
  fd_.reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd_ || ::flock(fd_.get(), LOCK_EX) != 0) {
    error_ = failure(std::strerror(errno));
    return;
  }
  char text[64];
  const ssize_t got = ::pread(fd_.get(), text, sizeof text, 0);
  Count c = parse(std::string_view(text, got > 0 ? static_cast<std::size_t>(got) : 0));
  if (now - c.last > QUOR_THROTTLE_KEEP) c = {};
  // With last 100 and a wait of 8, an attempt at 103 has 5 left and one at 108 is let through. A
  // refused attempt writes nothing, so it does not prolong the wait.
  if (const long long left = c.last + wait_after(c) - now; wait_after(c) > 0 && left > 0) {
    wait_ = static_cast<int>(left);
  } else {
    c.failures = std::min(c.failures + 1, 1000);
    c.last = now;
    // A short write sets no errno, so a stale value must not be reported as its cause.
    errno = 0;
    if (!write_record(fd_.get(), c)) error_ = failure(errno ? std::strerror(errno) : "short write");
  }
  ::flock(fd_.get(), LOCK_UN);
}

void SignInAttempt::passed() {
  // An attempt that was refused or not recorded has nothing to clear.
  if (!fd_ || error_ || wait_) return;
  if (::unlink(path_.c_str()) == 0) return;
  // If the file cannot be removed, a zero count is written over it instead.
  if (::flock(fd_.get(), LOCK_EX) == 0) {
    write_record(fd_.get(), Count{});
    ::flock(fd_.get(), LOCK_UN);
  }
}
