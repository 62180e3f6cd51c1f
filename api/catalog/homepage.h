// The upstream home page request, shared by the availability sets and the home model.
#pragma once

#include <string>

namespace quor::api {

// "/api/AAA/GetHomePage?userId=&profileId=<profile>&language=<QUOR_LANGUAGE>".
std::string homepage_upstream_path(int profile);

}  // namespace quor::api
