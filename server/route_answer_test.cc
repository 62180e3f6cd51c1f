/*
 * Feeds whole route outputs to the parser and compares status, headers and body, or expects no
 * answer at all. The cases cover both line endings, the default status, malformed heads, and the
 * headers that are dropped or change the status.
 */
#include "server/route_answer.h"

#include <gtest/gtest.h>

namespace {

// The body has an empty line of its own, which must stay in it, and the two Set-Cookie headers
// must remain separate and in order.
TEST(RouteAnswer, HeadAndBodyAreSplitAtTheFirstEmptyLine) {
  const auto answer = parse_route_answer(
      "Status: 404 Not Found\r\nContent-Type: text/plain\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n"
      "\r\nline one\r\n\r\nline two");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 404);
  const std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Type", "text/plain"}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}};
  EXPECT_EQ(answer->headers, headers);
  EXPECT_EQ(answer->body, "line one\r\n\r\nline two");
}

TEST(RouteAnswer, BareNewlinesAndMissingStatusWork) {
  const auto answer = parse_route_answer("content-type:  text/html \n\n<p>");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  ASSERT_EQ(answer->headers.size(), 1u);
  EXPECT_EQ(answer->headers[0].second, "text/html");
  EXPECT_EQ(answer->body, "<p>");
}

TEST(RouteAnswer, MalformedHeadsAreRefused) {
  // Each entry breaks a single rule where it can, so that a failure points to one check: "Status:
  // 2000" starts with a valid code and fails only on its fourth digit.
  const char* cases[] = {
      "",                              // nothing at all
      "Content-Type: text/plain\r\n",  // no empty line
      "{\"ok\":true}",                 // a body without a head
      "hello world\n\nbody",           // not a header line
      ": no name\r\n\r\n",
      "Bad Name: x\r\n\r\n",
      "Status: 99\r\n\r\n",
      "Status: 600\r\n\r\n",
      "Status: abc\r\n\r\n",
      "Status: 2000\r\n\r\n",
      "Status: 200\r\nStatus: 404\r\n\r\n",
      "X-Bell: a\x07z\r\n\r\n",
  };
  for (const char* output : cases) EXPECT_FALSE(parse_route_answer(output)) << output;
  // The line is well formed apart from its length: 65546 name bytes put its newline at offset
  // 65550, past the limit of 65536.
  EXPECT_FALSE(parse_route_answer(std::string(kMaxAnswerHead + 10, 'a').append(": b\r\n\r\n")));
}

TEST(RouteAnswer, FramingHeadersAreDroppedAndLocationMeansRedirect) {
  const auto answer = parse_route_answer(
      "Location: /login\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\nConnection: "
      "keep-alive\r\n\r\n");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 302);
  ASSERT_EQ(answer->headers.size(), 1u);
  EXPECT_EQ(answer->headers[0].first, "Location");

  // A status given by the route wins over the 302 that Location alone would bring.
  const auto explicit_status = parse_route_answer("Status: 201\r\nLocation: /x\r\n\r\n");
  ASSERT_TRUE(explicit_status);
  EXPECT_EQ(explicit_status->status, 201);
}

}  // namespace
