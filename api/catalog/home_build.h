// One build of the home model from the upstream home page (kept as the raw file
// "homepage-<profile>.json" for QUOR_HOME_RAW_TTL) and the basics of its titles.
#pragma once

#include <optional>
#include <string>

#include "api/catalog/homepage.h"
#include "api/core/json.h"

namespace quor::api {

struct HomeBuild {
  std::optional<quor::json::Doc> doc;  // the model; none on failure
  std::string message;                 // why it failed
};

// `cap` is the number of cards per shelf (below 1: QUOR_ROW_CAP; at most 200).
HomeBuild home_build(int profile, int cap);

}  // namespace quor::api
