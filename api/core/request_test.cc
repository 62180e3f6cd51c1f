/*
 * Checks the request readers by setting the CGI-style variables they read and comparing the
 * results. Each query case builds a fresh ScopedEnv and sets or unsets the three variables that
 * decide how a query is decoded. The body tests also need real input, so a helper puts a temporary
 * file in place of standard input for one call and restores it afterwards. No case here covers a
 * refused value, since that path ends the process.
 */
#include "api/core/request.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"

namespace quor::api {

namespace {

// One request as the server might hand it over, with the parameter to look up and the value
// expected; `want` is none for an absent parameter, which differs from "" for one without a value.
struct QueryCase {
  const char* uri;  // null: REQUEST_URI unset
  const char* qs;   // QUERY_STRING
  const char* raw;  // DVQ_QS_IS_RAW, null: unset
  const char* name;
  std::optional<std::string> want;
};

// Null means unset, which is kept apart from set to "": one case below passes an empty REQUEST_URI
// on purpose.
void set_or_unset(ScopedEnv& env, const char* name, const char* value) {
  if (value)
    env.set(name, value);
  else
    env.unset(name);
}

}  // namespace

TEST(Query, DecodingFollowsHowTheServerHandedItOver) {
  const QueryCase cases[] = {
      // the server decoded the query: the raw target keeps an encoded "&" inside the value
      {"/search?q=a%26b&x=1", "q=a&b&x=1", nullptr, "q", "a&b"},
      {"/search?q=a%26b&x=1", "q=a&b&x=1", nullptr, "x", "1"},
      // no target, no raw flag: taken as it is
      {nullptr, "q=a+b%21", nullptr, "q", "a+b%21"},
      {nullptr, "q=a+b%21", "1", "q", "a b!"},
      {"", "q=a+b%21", "1x", "q", "a b!"},
      // target and query agree: decoded
      {"/p?q=%41%62", "q=%41%62", nullptr, "q", "Ab"},
      // neither form matches: QUERY_STRING, decoded only with the raw flag
      {"/p?q=other", "q=x%41", nullptr, "q", "x%41"},
      {"/p?q=other", "q=x%41", "1", "q", "xA"},
      // %00 stays as three characters; malformed escapes are copied
      {nullptr, "q=a%00b%4", "1", "q", "a%00b%4"},
      {nullptr, "q=%zz%", "1", "q", "%zz%"},
      {nullptr, "q=%4", "1", "q", "%4"},
      // flags without "=", absent names, first match
      {nullptr, "flag&x=1", nullptr, "flag", ""},
      {nullptr, "flag&x=1", nullptr, "y", std::nullopt},
      {nullptr, "a=1&a=2", nullptr, "a", "1"},
      // "#" ends the query only when decoding
      {nullptr, "a=1#b=2", "1", "b", std::nullopt},
      {nullptr, "a=1#b=2", "1", "a", "1"},
      {nullptr, "a=1#&b=2", nullptr, "b", "2"},
      // names are decoded too
      {nullptr, "my%20name=v", "1", "my name", "v"},
      {nullptr, "", nullptr, "q", std::nullopt},
  };
  for (const auto& c : cases) {
    // Made inside the loop so that no case sees variables left by the one before.
    ScopedEnv env;
    set_or_unset(env, "REQUEST_URI", c.uri);
    env.set("QUERY_STRING", c.qs);
    set_or_unset(env, "DVQ_QS_IS_RAW", c.raw);
    EXPECT_EQ(dvq_get(c.name), c.want) << (c.uri ? c.uri : "(no uri)") << " | " << c.qs << " | " << c.name;
  }
}

// Size 4 leaves three bytes, size 0 leaves an empty value that is still present, and an absent
// parameter stays none whatever the size.
TEST(Query, QueryCutsToSize) {
  ScopedEnv env;
  env.unset("REQUEST_URI").set("QUERY_STRING", "q=abcdef").unset("DVQ_QS_IS_RAW");
  EXPECT_EQ(quor_query("q", 4), "abc");
  EXPECT_EQ(quor_query("q", 0), "");
  EXPECT_EQ(quor_query("none", 10), std::nullopt);
}

// The fallback is 9, a number none of the inputs spells, so a 9 shows that the value was turned
// down. In the last case the first 31 bytes are all zeros; the digits after them are not read, and
// the resulting 0 gives the fallback.
TEST(Query, IntegerParameters) {
  const struct {
    const char* value;
    int want;
  } cases[] = {
      {"0", 9},
      {"-5", 9},
      {"", 9},
      {"abc", 9},
      {"7abc", 7},
      {"5000000000", 1000000000},
      {"-5000000000", 1000000000},
      {"1000000001", 1000000000},
      {" 42", 42},
      {"00000000000000000000000000000001234", 9},
  };
  for (const auto& c : cases) {
    ScopedEnv env;
    env.unset("REQUEST_URI").set("QUERY_STRING", std::string("n=") + c.value).unset("DVQ_QS_IS_RAW");
    EXPECT_EQ(quor_query_int("n", 9), c.want) << c.value;
  }
}

namespace {

// Runs `quor_request_body` with `input` on standard input.
std::optional<std::string> body_from_stdin(const std::string& input) {
  // The process id in the name keeps test processes running at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("quor-body-" + std::to_string(::getpid()));
  // The stream is a temporary, closed at the end of this statement, so the whole input is in the
  // file before it is reopened.
  std::ofstream(path, std::ios::binary) << input;
  // Keeps a second descriptor for the real standard input, because freopen closes the first one.
  const int saved = ::dup(STDIN_FILENO);
  // The code under test reads the descriptor and not the stdio stream; freopen serves both, as the
  // file takes over the descriptor just freed.
  EXPECT_TRUE(std::freopen(path.c_str(), "rb", stdin));
  auto body = quor_request_body();
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  std::filesystem::remove(path);
  return body;
}

}  // namespace

// Covers a length shorter than the input, one above the cap, one longer than the input, zero, and
// none.
TEST(RequestBody, ContentLengthIsReadAndCapped) {
  ScopedEnv env;
  env.unset("POST_BODY_FILE").set("CONTENT_LENGTH", "5");
  EXPECT_EQ(body_from_stdin("hello world"), "hello");
  env.set("CONTENT_LENGTH", "9000000");
  // The input is larger than the cap too, so the size shows the cap at work and not the end of the
  // input.
  EXPECT_EQ(body_from_stdin(std::string(9000000, 'b'))->size(), QUOR_BODY_MAX);
  env.set("CONTENT_LENGTH", "100");
  // Input that ends early gives what was there, not a failure.
  EXPECT_EQ(body_from_stdin("short"), "short");
  env.set("CONTENT_LENGTH", "0");
  EXPECT_EQ(body_from_stdin("x"), std::nullopt);
  env.unset("CONTENT_LENGTH");
  EXPECT_EQ(body_from_stdin("x"), std::nullopt);
}

TEST(RequestBody, BodyFileComesFirst) {
  const auto path = std::filesystem::temp_directory_path() / ("quor-bodyfile-" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary) << "from file";
  ScopedEnv env;
  // The length of 3 must not cut the file: all nine bytes of "from file" are expected.
  env.set("POST_BODY_FILE", path.string()).set("CONTENT_LENGTH", "3");
  EXPECT_EQ(body_from_stdin("stdin"), "from file");
  std::filesystem::remove(path);
  EXPECT_EQ(body_from_stdin("stdin"), "std") << "an unreadable body file falls back to standard input";
}

}  // namespace quor::api
