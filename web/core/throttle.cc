#include "web/core/throttle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "common/fd_io.h"
#include "common/files.h"
#include "common/text_ids.h"
#include "common/unique_fd.h"
#include "web/core/config.h"
#include "web/core/out.h"
#include "web/core/query.h"

namespace quor::web {

namespace {

struct Count {
  int failures = 0;
  long long last = 0;
};

std::string counter_path(std::string_view addr) {
  return quor_throttle_dir() + "/" + quor_hash_hex(addr.empty() ? std::string_view("-") : addr);
}

Count parse(std::string_view text) {
  Count c;
  const auto space = text.find(' ');
  if (space == std::string_view::npos) return {};
  const char* end = text.data() + text.size();
  if (std::from_chars(text.data(), text.data() + space, c.failures).ec != std::errc() ||
      std::from_chars(text.data() + space + 1, end, c.last).ec != std::errc() || c.failures < 0)
    return {};
  return c;
}

int wait_after(const Count& c) {
  if (c.failures < QUOR_THROTTLE_FREE) return 0;
  const int doublings = std::min(c.failures - QUOR_THROTTLE_FREE, 10);
  return std::min(1 << doublings, QUOR_THROTTLE_MAX_WAIT);
}

// The counter file, open and locked; its count is forgotten once it is older than the
// longest wait.
class Counter {
 public:
  Counter(std::string_view addr, int lock) {
    quor_mkdir_p(quor_throttle_dir());
    fd_.reset(::open(counter_path(addr).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd_ && ::flock(fd_.get(), lock) != 0) fd_.reset();
  }
  Count read(long long now) const {
    if (!fd_ || ::lseek(fd_.get(), 0, SEEK_SET) != 0) return {};
    const Count c = parse(read_upto(fd_.get(), 64));
    return now - c.last > QUOR_THROTTLE_MAX_WAIT ? Count{} : c;
  }
  void write(const Count& c) {
    if (!fd_ || ::ftruncate(fd_.get(), 0) != 0 || ::lseek(fd_.get(), 0, SEEK_SET) != 0) return;
    write_all(fd_.get(), std::to_string(c.failures) + " " + std::to_string(c.last) + "\n");
  }

 private:
  UniqueFd fd_;
};

}  // namespace

std::string quor_throttle_dir() { return quor_config("QUOR_CACHE_DIR", quor_default_cache_dir()) + "/throttle"; }

std::optional<int> quor_throttle_wait(std::string_view addr, long long now) {
  const Count c = Counter(addr, LOCK_SH).read(now);
  const long long left = c.last + wait_after(c) - now;
  if (wait_after(c) == 0 || left <= 0) return std::nullopt;
  return static_cast<int>(left);
}

void quor_throttle_failed(std::string_view addr, long long now) {
  Counter counter(addr, LOCK_EX);
  Count c = counter.read(now);
  c.failures = std::min(c.failures + 1, 1000);
  c.last = now;
  counter.write(c);
}

void quor_throttle_passed(std::string_view addr) { ::unlink(counter_path(addr).c_str()); }

std::string quor_throttle_answer(int wait) {
  const std::string message =
      "Too many wrong passwords from this address. Try again in " + std::to_string(wait) + " seconds.";
  const std::string head = out_status_text(429) + "Retry-After: " + std::to_string(wait) + "\r\n";
  if (quor_wants_json()) return head + out_json_text(200, quor_json_err_body("too_many_attempts", message));
  return head + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + message + "\n";
}

}  // namespace quor::web
