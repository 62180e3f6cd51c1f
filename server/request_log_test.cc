/*
 * Checks masking of query values against a table of targets, and the form and distinctness of a
 * run of request ids.
 */
#include "server/request_log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <set>

namespace {

TEST(LoggableTarget, LeavesOutTheValuesOfSecretParameters) {
  struct row {
    const char* target;
    const char* logged;
  };
  // The row with "&&" shows that an empty pair is copied through and that an empty value is masked
  // as well.
  const row rows[] = {
      {"/home", "/home"},
      {"/search?q=film", "/search?q=film"},
      {"/login?password=hunter2", "/login?password=***"},
      {"/x?a=1&PW=s&token=t&b=2", "/x?a=1&PW=***&token=***&b=2"},
      {"/x?key", "/x?key"},  // a name alone holds no value
      {"/x?api_key=k&&sig=", "/x?api_key=***&&sig=***"},
      {"/x?passwordish=1", "/x?passwordish=1"},
  };
  for (const auto& r : rows) EXPECT_EQ(loggable_target(r.target), r.logged) << r.target;
}

// insert().second is false for an id already in the set, so one repeat among the 1000 fails the
// test.
TEST(RequestId, SixteenHexDigitsNeverTheSameTwice) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = new_request_id();
    ASSERT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
}

}  // namespace
