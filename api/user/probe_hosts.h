// Which addresses the probe may fetch. A link comes from the catalogue and the link
// service, so ffprobe must not become a way to reach this machine or its network: a link
// whose host is a configured upstream service (scheme, host and port as configured) may be
// fetched wherever it lives (the demo runs on loopback); any other host is fetched only
// when every address it resolves to is public (no loopback, link-local, private,
// unspecified or multicast address). ffprobe itself follows no redirect.
#pragma once

#include <string_view>

namespace quor::api {

bool uw_probe_host_ok(std::string_view link);

}  // namespace quor::api
