// Which home model the web front asks the API for: the cards per shelf and the path. The
// home page is drawn from it, and the pages whose forms change what it holds (continue
// watching, the watchlist) forget the kept copy by the same path.
#pragma once

#include <string>

namespace quor::web {

// Cards per shelf the home page asks the API for.
inline constexpr int QUOR_HOME_CAP = 40;

// The API path of the home model the pages are drawn from.
std::string quor_home_model_path();

}  // namespace quor::web
