// The cache directory of a test program that links the API library. quor_cache_dir() is
// resolved once per process, so every test of a process shares one directory: a fresh
// temporary one (unless QUOR_CACHE_DIR was set before), removed when the process ends.
//
//   class MyTest : public ::testing::Test {
//    protected:
//     MyTest() { quor::test::test_cache_dir(); }   // first, before any member asks for it
//     void SetUp() override { quor::test::empty_test_cache_dir(); }
//   };
//
// Call it before anything calls quor_cache_dir() (member initialisers included), or the
// process keeps the real cache directory.
//   ... quor::test::test_cache_dir() + "/c-....json" ...
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "api/core/files.h"
#include "tests/support/temp_dir.h"

namespace quor::test {

using quor::api::quor_cache_dir;

inline const std::string& test_cache_dir() {
  static const TempDir tmp("quor-cache-test");
  static const bool set = ::setenv("QUOR_CACHE_DIR", tmp.path().c_str(), 0) == 0;
  (void)set;
  // Tests must never work in the real cache directory.
  if (quor_cache_dir() != std::getenv("QUOR_CACHE_DIR"))
    throw std::logic_error("quor_cache_dir() was resolved before test_cache_dir()");
  return quor_cache_dir();
}

// Removes everything in the test cache directory, so a test starts with it empty.
inline void empty_test_cache_dir() {
  for (const auto& e : std::filesystem::directory_iterator(test_cache_dir())) std::filesystem::remove_all(e.path());
}

}  // namespace quor::test
