// Test support for the catalogue modules: a cache directory per test process, an upstream
// test server wired in through QUOR_DPIMDB_URL, a fake basics service and the fixtures
// under tests/home/fixtures. Used by the unit tests here and the process tests of
// tests/home; not part of the library.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "api/core/files.h"
#include "api/core/text.h"
#include "common/json.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sealed_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_cache_dir.h"
#include "tests/support/upstream_server.h"

namespace quor::test {

using namespace quor::api;

// The basics object that the fake service knows for `id`: every member the card builders
// read, with values derived from the id's digits.
inline std::string fake_basics(std::string_view id) {
  unsigned long n = 0;
  for (const char c : id.substr(2)) n = n * 10 + static_cast<unsigned long>(c - '0');
  const std::string tid(id);
  std::ostringstream o;
  o << R"({"imDbId":")" << tid << R"(","title":"Title )" << tid << R"(","plot":"The story of )" << tid
    << R"(.","year":)" << 1970 + n % 55 << R"(,"duration":)" << 70 + n % 90 << R"(,"posterUrl":"https://img.example/p/)"
    << tid << R"(.jpg","pictureUrl":"https://img.example/l/)" << tid << R"(.jpg","isTVShow":)"
    << (n % 4 == 0 ? "true" : "false") << R"(,"genres":["Drama","Crime"],"ratings":{"Internet Movie Database":)"
    << 0.5 + static_cast<double>(n % 50) / 100 << R"(,"Rotten Tomatoes":"0.8","Metacritic":0.7}})";
  return o.str();
}

// A GetMovieBasics reply: the fake basics of every title id in the "ids" parameter.
inline std::string fake_basics_reply(std::string_view query) {
  std::string_view ids;
  for (std::size_t pos = 0; pos <= query.size();) {
    const std::size_t amp = std::min(query.find('&', pos), query.size());
    const std::string_view pair = query.substr(pos, amp - pos);
    if (pair.starts_with("ids=")) ids = pair.substr(4);
    pos = amp + 1;
  }
  std::string out = "[";
  std::size_t pos = 0;
  while (pos <= ids.size()) {
    const std::size_t comma = std::min(ids.find(',', pos), ids.size());
    const std::string_view id = ids.substr(pos, comma - pos);
    if (quor_is_imdb_id(id)) {
      if (out.size() > 1) out += ',';
      out += fake_basics(id);
    }
    pos = comma + 1;
  }
  return out + "]";
}

// Answers GetMovieBasics with the fake basics service.
inline void serve_fake_basics(UpstreamServer& up) {
  up.on_call("/api/AAA/GetMovieBasics",
             [](const UpstreamRequest& r) { return UpstreamAnswer{.body = fake_basics_reply(r.query)}; });
}

inline std::string fixture_path(const std::string& name) {
  return std::string(QUOR_SOURCE_DIR) + "/tests/home/fixtures/" + name;
}

inline std::string read_fixture(const std::string& name) {
  auto text = quor_read_file(fixture_path(name));
  if (!text) ADD_FAILURE() << "missing fixture " << name;
  return text.value_or("");
}

inline void set_age(const std::string& path, long long seconds) {
  namespace fs = std::filesystem;
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

// One setting for the life of the object: set to `value`, or unset without one.
class Setting {
 public:
  Setting(const std::string& name, std::optional<std::string> value) {
    if (value)
      env_.set(name, *value);
    else
      env_.unset(name);
  }

 private:
  ScopedEnv env_;
};

// Every test of a process shares the test cache directory; each starts with it empty and
// with an upstream test server of its own.
class CatalogTest : public ::testing::Test {
 protected:
  static const std::string& cache_dir() { return test_cache_dir(); }
  void SetUp() override { empty_test_cache_dir(); }
  std::string cache_file(const std::string& name) const { return cache_dir() + "/" + name; }

  UpstreamServer up;
  Setting no_proxy{"no_proxy", "127.0.0.1"};
  Setting base{"QUOR_DPIMDB_URL", up.url()};
};

}  // namespace quor::test
