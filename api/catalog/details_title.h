// The whole answer of the title route: the id checked, the detail record fetched and
// picked, the cards' basics fetched, the availability sets loaded and the movie or series
// model built; or the status, code and message of the error answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace quor::api {

struct TitleAnswer {
  int status = 200;
  std::string code;  // "bad_request", "not_found" or "upstream" when there is no model
  std::string message;
  std::optional<json::Doc> doc;  // the title model
};

// How long a caller may reuse a title model without asking again (then with its tag).
inline constexpr long long DET_TITLE_CLIENT_MAX_AGE = 30;

// The model of title `id` with season `season` chosen for a series (negative: the lowest).
// An id that is not a title id is refused before any upstream request (400); an unknown
// title gives 404; a failing or unreadable catalogue reply 502.
TitleAnswer det_title(std::string_view id, int season);

// The season a request asks for: a whole decimal number of 0 or more; -1 when the
// parameter is absent, empty, negative or not a number.
int det_season_param(std::optional<std::string_view> text);

// The region the providers are chosen for: QUOR_COUNTRY, else the region of QUOR_LANGUAGE
// ("en-US" gives "US"), else "US".
std::string det_country();

}  // namespace quor::api
