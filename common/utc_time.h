// ISO 8601 stamps in UTC ("2026-12-16T04:32:46Z"), written without the C library's
// strftime: that reads the zone file on every first call, a cost no route should pay for a
// stamp that is always UTC.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace quor {

// `t` as "YYYY-MM-DDTHH:MM:SS<fraction>Z" (the year as strftime's %Y writes it: unpadded,
// with its sign); empty when `t` has no calendar date.
std::string iso_utc(std::time_t t, std::string_view fraction = {});

}  // namespace quor
