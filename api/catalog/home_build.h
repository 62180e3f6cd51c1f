// One build of the home model from the upstream home page (kept as the raw file
// "homepage-<profile>.json" for QUOR_HOME_RAW_TTL) and the basics of its titles.
#pragma once

#include <optional>
#include <string>

#include "api/catalog/homepage.h"
#include "common/json.h"

namespace quor::api {

struct HomeBuild {
  std::optional<quor::json::Doc> doc;  // the model; none on failure
  std::string message;                 // why it failed
  // The model was built but is not what the upstream would give on a good day (basics
  // missing, nothing on the page): its stats say so under "degraded", and it is kept only
  // for a short while.
  bool degraded = false;
};

// `cap` is the number of cards per shelf (below 1: QUOR_ROW_CAP; at most 200).
HomeBuild home_build(int profile, int cap);

}  // namespace quor::api
