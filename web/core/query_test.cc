/*
 * Checks how query parameters are decoded, how long a value may be and which exact values switch a
 * page to JSON or bare output. The tests drive the readers through the CGI variables that WebEnv
 * sets.
 */
#include "web/core/query.h"

#include <gtest/gtest.h>

#include "tests/support/web_env.h"

namespace quor::web {

TEST(WebQuery, DecodingFollowsTheRouteServersHandOver) {
  WebEnv env;
  // Splitting the decoded QUERY_STRING at "&" would give q the value "a"; only the target's a%26b
  // yields "a&b".
  env.set("REQUEST_URI", "/search?q=a%26b&x=1").set("QUERY_STRING", "q=a&b&x=1");
  EXPECT_EQ(dvq_get("q"), "a&b") << "an already decoded QUERY_STRING: the raw target is read";

  env.unset("REQUEST_URI").set("QUERY_STRING", "q=a+b%21");
  EXPECT_EQ(dvq_get("q"), "a+b%21");
  env.set("DVQ_QS_IS_RAW", "1");
  EXPECT_EQ(dvq_get("q"), "a b!");

  // DVQ_QS_IS_RAW is still set from the step above, yet %00 stays as written.
  env.set("QUERY_STRING", "flag&x=%00&y=1#z=2");
  EXPECT_EQ(dvq_get("flag"), "");
  EXPECT_EQ(dvq_get("x"), "%00");
  EXPECT_EQ(dvq_get("y"), "1");
  EXPECT_FALSE(dvq_get("z")) << "# ends the query";
}

TEST(WebQuery, QueryIsCutTo511Bytes) {
  WebEnv env;
  env.request("/?q=" + std::string(600, 'a'));
  EXPECT_EQ(quor_query("q")->size(), 511u);
  EXPECT_FALSE(quor_query("absent"));
}

TEST(WebQuery, PageSwitches) {
  struct Case {
    const char* uri;
    bool json;
    bool bare;
  };
  // Values match exactly: "JSON" and "true" switch nothing.
  const Case cases[] = {
      {"/?format=json", true, false},
      {"/?format=JSON", false, false},
      {"/?embed=1", false, true},
      {"/?embed=true", false, false},
      {"/?header=0", false, true},
      {"/?no_header=1", false, true},
      {"/", false, false},
  };
  for (const Case& c : cases) {
    WebEnv env;
    env.request(c.uri);
    EXPECT_EQ(quor_wants_json(), c.json) << c.uri;
    EXPECT_EQ(quor_wants_bare(), c.bare) << c.uri;
  }
}

}  // namespace quor::web
