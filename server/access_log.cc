/*
 * Builds one line for a request entry, as text or as JSON, and hands it to write_line, the one
 * place that touches standard output. access_log_configure sets two plain globals that
 * access_log_write reads without a lock, so it must run before workers start logging. Both forms
 * skip the same health entries, pass the target through loggable_target before escaping it, and
 * show an empty method, request id or route as a dash.
 */
#include "server/access_log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/utc_time.h"
#include "server/request_log.h"

namespace {

// Counts bytes of the input, so the escaped form can be up to four times as long in text and six
// times in JSON.
constexpr std::size_t kMaxLoggedTarget = 2048;

// One write for the whole line, so lines of different workers never mix.
void write_line(const std::string& line);

void append_escaped(std::string& line, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char c : text.substr(0, kMaxLoggedTarget)) {
    // Quotes and backslashes are escaped as well, since the request stands in quotes: a"b becomes
    // a\x22b. Bytes from 0x80 up pass unchanged.
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
      line += "\\x";
      line += kHex[c >> 4];
      line += kHex[c & 15];
    } else {
      line += static_cast<char>(c);
    }
  }
  // Marks the cut; the JSON form cuts at the same length without a mark.
  if (text.size() > kMaxLoggedTarget) line += "...";
}

bool g_json = false;
bool g_health = true;

// A JSON string of `text`: control bytes and bytes outside ASCII as \u00HH, so the line
// stays valid whatever a client sent.
void append_json_string(std::string& line, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  line += '"';
  for (unsigned char c : text.substr(0, kMaxLoggedTarget)) {
    if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
      if (c == '"' || c == '\\') {
        line += '\\';
        line += static_cast<char>(c);
      } else {
        line += "\\u00";
        line += kHex[c >> 4];
        line += kHex[c & 15];
      }
    } else {
      line += static_cast<char>(c);
    }
  }
  line += '"';
}

std::string json_line(const AccessLogEntry& entry, bool own_stamp) {
  std::string line = "{";
  if (own_stamp) line.append("\"time\":\"").append(quor::iso_utc(std::time(nullptr))).append("\",");
  line.append("\"id\":");
  append_json_string(line, entry.request_id.empty() ? "-" : entry.request_id);
  line.append(",\"client\":");
  append_json_string(line, entry.peer);
  line.append(",\"method\":");
  append_json_string(line, entry.method.empty() ? "-" : entry.method);
  line.append(",\"path\":");
  append_json_string(line, loggable_target(entry.target));
  char numbers[96];
  const double ms = std::chrono::duration<double, std::milli>(entry.took).count();
  // This piece ends with the route key, whose value must follow directly.
  std::snprintf(numbers, sizeof numbers, ",\"status\":%d,\"bytes\":%zu,\"ms\":%.1f,\"route\":", entry.status,
                entry.bytes, ms);
  line += numbers;
  append_json_string(line, entry.route_end.empty() ? "-" : entry.route_end);
  line += "}\n";
  return line;
}

}  // namespace

void access_log_configure(bool json, bool health) {
  g_json = json;
  g_health = health;
}

void access_log_write(const AccessLogEntry& entry) {
  // A health check answered with 500 or more is logged even when health lines are turned off.
  if (entry.health && !g_health && entry.status < 500) return;
  // The journal stamps every line itself.
  static const bool own_stamp = std::getenv("JOURNAL_STREAM") == nullptr;
  std::string line;
  if (g_json) {
    line = json_line(entry, own_stamp);
    write_line(line);
    return;
  }
  line.reserve(128 + entry.target.size());
  if (own_stamp) {
    line.append(quor::iso_utc(std::time(nullptr))).append(1, ' ');
  }
  line.append(entry.peer).append(" \"");
  append_escaped(line, entry.method.empty() ? "-" : entry.method);
  line += ' ';
  append_escaped(line, loggable_target(entry.target));
  char tail[96];
  const double ms = std::chrono::duration<double, std::milli>(entry.took).count();
  // The first character closes the quote opened after the peer.
  std::snprintf(tail, sizeof tail, "\" %d %zu %.1fms", entry.status, entry.bytes, ms);
  line += tail;
  line.append(" id=").append(entry.request_id.empty() ? "-" : entry.request_id);
  line.append(1, ' ').append(entry.route_end.empty() ? "-" : entry.route_end).append(1, '\n');
  write_line(line);
}

namespace {

// A write may take only part of the line; the loop goes on from where it stopped.
void write_line(const std::string& line) {
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t put = ::write(STDOUT_FILENO, p, left);
    if (put <= 0) return;  // nobody reads the log any more; serving goes on
    p += put;
    left -= static_cast<std::size_t>(put);
  }
}

}  // namespace
