// The upstream home page, shared by the availability sets, the home model and the
// playlists model: its request path and the raw reply kept as one cache file per profile
// ("homepage-<profile>.json", QUOR_HOME_RAW_TTL), so building one model soon after the
// other asks upstream once.
#pragma once

#include <optional>
#include <string>

#include "common/json.h"

namespace quor::api {

inline constexpr int HOME_RAW_TTL_DEFAULT = 600;

// "/api/AAA/GetHomePage?userId=&profileId=<profile>&language=<QUOR_LANGUAGE>".
std::string homepage_upstream_path(int profile);

// "<cache dir>/homepage-<profile>.json".
std::string home_raw_path(int profile);

// The raw page: the file while fresh, else upstream (a 200 reply is stored as it came when
// it is JSON; anything else is returned but not kept). None when upstream failed;
// `message` says why.
std::optional<std::string> homepage_raw(int profile, std::string& message);
// The raw page parsed; none when upstream failed or the text is not JSON ("home page is
// not valid JSON"), `message` saying why.
std::optional<quor::json::Doc> homepage_doc(int profile, std::string& message);

}  // namespace quor::api
