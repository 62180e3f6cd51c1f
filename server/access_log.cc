#include "server/access_log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/utc_time.h"
#include "server/request_log.h"

namespace {

constexpr std::size_t kMaxLoggedTarget = 2048;

void append_escaped(std::string& line, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char c : text.substr(0, kMaxLoggedTarget)) {
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
      line += "\\x";
      line += kHex[c >> 4];
      line += kHex[c & 15];
    } else {
      line += static_cast<char>(c);
    }
  }
  if (text.size() > kMaxLoggedTarget) line += "...";
}

}  // namespace

void access_log_write(const AccessLogEntry& entry) {
  std::string line;
  line.reserve(128 + entry.target.size());
  // The journal stamps every line itself.
  static const bool own_stamp = std::getenv("JOURNAL_STREAM") == nullptr;
  if (own_stamp) {
    line.append(quor::iso_utc(std::time(nullptr))).append(1, ' ');
  }
  line.append(entry.peer).append(" \"");
  append_escaped(line, entry.method.empty() ? "-" : entry.method);
  line += ' ';
  append_escaped(line, loggable_target(entry.target));
  char tail[96];
  const double ms = std::chrono::duration<double, std::milli>(entry.took).count();
  std::snprintf(tail, sizeof tail, "\" %d %zu %.1fms", entry.status, entry.bytes, ms);
  line += tail;
  line.append(" id=").append(entry.request_id.empty() ? "-" : entry.request_id);
  line.append(1, ' ').append(entry.route_end.empty() ? "-" : entry.route_end).append(1, '\n');

  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t put = ::write(STDOUT_FILENO, p, left);
    if (put <= 0) return;  // nobody reads the log any more; serving goes on
    p += put;
    left -= static_cast<std::size_t>(put);
  }
}
