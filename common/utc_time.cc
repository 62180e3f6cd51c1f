/*
 * Splits a time with gmtime_r and prints its fields, then adds the caller's fraction, which must
 * bring its own dot, and "Z".
 */
#include "common/utc_time.h"

#include <cstdio>

namespace quor {

std::string iso_utc(std::time_t t, std::string_view fraction) {
  std::tm utc{};
  if (!gmtime_r(&t, &utc)) return {};
  char out[48];
  // 1900LL keeps the largest years from overflowing int.
  const int n = std::snprintf(out, sizeof out, "%lld-%02d-%02dT%02d:%02d:%02d", utc.tm_year + 1900LL, utc.tm_mon + 1,
                              utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  std::string stamp(out, static_cast<std::size_t>(n));
  stamp.append(fraction).push_back('Z');
  return stamp;
}

}  // namespace quor
