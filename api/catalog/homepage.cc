#include "api/catalog/homepage.h"

#include "api/core/config.h"

std::string homepage_upstream_path(int profile) {
  return "/api/AAA/GetHomePage?userId=&profileId=" + std::to_string(profile) +
         "&language=" + quor_config("QUOR_LANGUAGE", "en-US");
}
