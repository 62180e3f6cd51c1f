// Every setting a quor.conf may hold besides the launcher's own ports and switch and the web
// daemon's server settings: the routes' settings, each with the kind of value it takes, so
// that a typing error in a key or a value is refused where it is written, not ignored by
// the route that would have read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Why `value` cannot be the route or launcher setting `key`, or none; an unknown key is a
// problem too. (Ports, QUOR_DEMO, QUOR_PASSWORD and the web daemon's settings are checked
// by the configuration file reader itself.)
std::optional<std::string> route_setting_problem(std::string_view key, std::string_view value);
