#include "common/utc_time.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

TEST(UtcTime, StampsAsStrftimeWritesThem) {
  // The year as %Y writes it: no padding, a sign before the common era, five digits after 9999.
  const struct {
    std::time_t t;
    std::string_view fraction;
    std::string_view stamp;
  } cases[] = {
      {0, "", "1970-01-01T00:00:00Z"},
      {1700000000, "", "2023-11-14T22:13:20Z"},
      {1700000000, ".004", "2023-11-14T22:13:20.004Z"},
      {-62000000000, "", "5-04-19T09:46:40Z"},
      {-70000000000, "", "-249-10-15T19:33:20Z"},
      {253402300800, ".000001", "10000-01-01T00:00:00.000001Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(iso_utc(c.t, c.fraction), c.stamp) << c.t;
}

TEST(UtcTime, NoCalendarDateIsEmpty) { EXPECT_EQ(iso_utc(static_cast<std::time_t>(1) << 62), ""); }

}  // namespace
}  // namespace quor
