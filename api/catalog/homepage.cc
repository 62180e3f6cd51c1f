#include "api/catalog/homepage.h"

#include "api/core/config.h"

namespace quor::api {

std::string homepage_upstream_path(int profile) {
  return "/api/AAA/GetHomePage?userId=&profileId=" + std::to_string(profile) +
         "&language=" + quor_config("QUOR_LANGUAGE", "en-US");
}

}  // namespace quor::api
