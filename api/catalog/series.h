// Series details: the title model of a series, which is the movie model (details.h) plus
// the year range, every season with its episodes, the chosen season and a "Years" row.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/catalog/avail.h"
#include "common/json.h"

namespace quor::api {

// The series model of `record`; arguments as det_model. `season` asks for a season by
// number (0 is the specials); a negative number, or one the series does not have, gives
// the lowest regular season (above 0), else the lowest season.
json::Doc det_tv_model(const json::Value* record, const json::Value* basics, std::optional<std::string_view> country,
                       const avail_sets* sets, int season);

// "2008 – 2013", "2008 –" (still running), "2008" (one year), "" without a start year.
std::string det_year_range(int start_year, int end_year);

}  // namespace quor::api
