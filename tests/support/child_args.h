// Test helper: the argument and environment arrays a test hands to posix_spawn or execve.
#pragma once

#include <string>
#include <vector>

extern char** environ;

namespace quor::test {

// This process's environment ("KEY=VALUE" each) with `extra` appended after it.
inline std::vector<std::string> environment_plus(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// A null-terminated array of pointers into `items`, which must outlive it and not change.
inline std::vector<char*> c_array(std::vector<std::string>& items) {
  std::vector<char*> out;
  for (auto& s : items) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace quor::test
