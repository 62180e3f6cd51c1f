// Reading the process environment, where the route server puts the request.
#pragma once

#include <cstdlib>
#include <string>

// The value of environment variable `name`, "" when unset.
inline std::string env_text(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
