/*
 * Feeds literal request bytes to the head checks and to ChunkedBody and compares the verdicts.
 * Tables cover the many ways a head or a chunked body can be good or bad, with the row's name
 * printed on failure. Separate tests cover what a verdict reports, where a head ends, and how a
 * body scan resumes and is bounded.
 */
#include "server/request_head.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Small enough for a row to exceed it: a Content-Length of 1001 gets 413.
constexpr std::size_t kMaxBody = 1000;

struct HeadCase {
  const char* name;
  std::string head;
  int status;
  // Compared only for rows that expect status 0.
  BodyFraming framing = BodyFraming::None;
};

TEST(RequestHead, TableOfHeads) {
  // Lacks the closing empty line, so that a row can add headers of its own before it.
  const std::string ok = "GET /ok HTTP/1.1\r\nHost: x\r\n";
  const std::vector<HeadCase> cases = {
      {"plain", ok + "\r\n", 0},
      {"http10 without host", "GET / HTTP/1.0\r\n\r\n", 0},
      {"value with tab and obs-text", ok + "X-A: a\tb \xc3\xa9\r\n\r\n", 0},
      {"length", "POST /ok HTTP/1.1\r\nHost: x\r\nContent-Length: 12\r\n\r\n", 0, BodyFraming::Length},
      {"zero length has no body", "POST /ok HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 0},
      {"chunked", "POST /ok HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: Chunked\r\n\r\n", 0, BodyFraming::Chunked},
      {"space before colon", "POST /ok HTTP/1.1\r\nHost: x\r\nContent-Length : 5\r\n\r\n", 400},
      {"tab before colon", ok + "Transfer-Encoding\t: chunked\r\n\r\n", 400},
      {"obs-fold", ok + "X-A: a\r\n Transfer-Encoding: chunked\r\n\r\n", 400},
      {"obs-fold with tab", ok + "X-A: a\r\n\tb\r\n\r\n", 400},
      {"no colon", ok + "Transfer-Encoding chunked\r\n\r\n", 400},
      {"empty name", ok + ": x\r\n\r\n", 400},
      {"nul in value", ok + std::string("X-A: a\0b\r\n\r\n", 11), 400},
      {"bare cr in value", ok + "X-A: a\rb\r\n\r\n", 400},
      {"bare lf line end", ok + "X-A: a\nTransfer-Encoding: chunked\r\n\r\n", 400},
      {"bare lf head", "GET /ok HTTP/1.1\nHost: x\n\n", 400},
      {"two lengths", "POST /ok HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\n", 400},
      {"length and chunked", "POST /ok HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
       400},
      {"two encodings",
       "POST /ok HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
      {"gzip encoding", "POST /ok HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 400},
      {"chunked on 1.0", "POST /ok HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
      {"negative length", "POST /ok HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", 400},
      {"signed length", "POST /ok HTTP/1.1\r\nHost: x\r\nContent-Length: +1\r\n\r\n", 400},
      {"length list", "POST /ok HTTP/1.1\r\nHost: x\r\nContent-Length: 1, 1\r\n\r\n", 400},
      {"huge length", "POST /ok HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999999999\r\n\r\n", 400},
      {"length over the limit", "POST /ok HTTP/1.1\r\nHost: x\r\nContent-Length: 1001\r\n\r\n", 413},
      {"no host on 1.1", "GET /ok HTTP/1.1\r\n\r\n", 400},
      {"two hosts", ok + "Host: y\r\n\r\n", 400},
      {"trace", "TRACE / HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"connect", "CONNECT x:443 HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"options star", "OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"options path", "OPTIONS /ok HTTP/1.1\r\nHost: x\r\n\r\n", 0},
      {"lower-case method", "get /ok HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"absolute target for another host", "GET http://y/ok HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"absolute target without a host header", "GET http://x/ok HTTP/1.0\r\n\r\n", 400},
      {"absolute target with user info", "GET http://u@x/ok HTTP/1.1\r\nHost: u@x\r\n\r\n", 400},
      {"absolute https target", "GET https://x/ok HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"absolute target without a host", "GET http:///ok HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"two spaces", "GET  /ok HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"space in target", "GET /o k HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"tab separator", "GET\t/ok HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"no version", "GET /ok\r\nHost: x\r\n\r\n", 400},
      {"http2", "GET /ok HTTP/2.0\r\nHost: x\r\n\r\n", 505},
      {"bad version", "GET /ok HTTP/1.x\r\nHost: x\r\n\r\n", 400},
      {"long request line", "GET /" + std::string(kMaxRequestLine, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
  };
  for (const auto& c : cases) {
    const auto v = check_request_head(c.head, kMaxBody);
    EXPECT_EQ(v.status, c.status) << c.name;
    // A refusal can come before the framing is settled, so it says nothing about the framing.
    if (c.status == 0) {
      EXPECT_EQ(v.framing, c.framing) << c.name;
    }
  }
}

TEST(RequestHead, ReportsLengthContinueAndRequestLine) {
  const auto v = check_request_head(
      "PUT /a?b=1 HTTP/1.1\r\nHost: x\r\nExpect: 100-Continue\r\nContent-Length: 7\r\n\r\n", kMaxBody);
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.method, "PUT");
  EXPECT_EQ(v.target, "/a?b=1");
  EXPECT_EQ(v.content_length, 7u);
  // The header's value was written "100-Continue", so this also shows that its case does not
  // matter.
  EXPECT_TRUE(v.expect_continue);
  // Nothing to continue without a body.
  EXPECT_FALSE(
      check_request_head("GET / HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n\r\n", kMaxBody).expect_continue);
  // A refused head still names its request for the log.
  const auto refused = check_request_head("POST /x HTTP/1.1\r\nHost: x\r\nA : b\r\n\r\n", kMaxBody);
  // The space before the colon is found after the request line has been read, so the target below
  // is already filled in.
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.target, "/x");
}

TEST(RequestHead, CollectsWhatProxiesSayAboutTheClient) {
  const auto v = check_request_head(
      "GET / HTTP/1.1\r\nHost: x\r\nx-forwarded-for: 198.51.100.1\r\nForwarded: for=192.0.2.9\r\n"
      "X-Forwarded-For:  203.0.113.9 , 10.0.0.1\r\n\r\n",
      kMaxBody);
  EXPECT_EQ(v.status, 0);
  // Header names match in any case and the values join in order of arrival. Only the outer spaces
  // of each value are trimmed, so the one before the inner comma stays.
  EXPECT_EQ(v.forwarded_for, "198.51.100.1, 203.0.113.9 , 10.0.0.1");
  EXPECT_EQ(v.forwarded, "for=192.0.2.9");
}

TEST(RequestHead, AbsoluteTargetsForOurOwnHostAreReadInOriginForm) {
  // The second row differs from its Host header in case only, for the scheme as well as the host.
  // The last two have no path and need the slash supplied.
  const struct {
    const char* target;
    const char* host;
    const char* origin;
  } cases[] = {
      {"http://x/ok?a=1", "x", "/ok?a=1"},
      {"HTTP://X:8154/ok", "x:8154", "/ok"},
      {"http://127.0.0.1:8154", "127.0.0.1:8154", "/"},
      {"http://x?a=1", "x", "/?a=1"},
  };
  for (const auto& c : cases) {
    const auto v =
        check_request_head(std::string("GET ") + c.target + " HTTP/1.1\r\nHost: " + c.host + "\r\n\r\n", kMaxBody);
    EXPECT_EQ(v.status, 0) << c.target;
    EXPECT_EQ(v.target, c.origin) << c.target;
    EXPECT_FALSE(v.authority.empty()) << c.target;
  }
  // An origin-form target names no host, which is how a caller can tell the two forms apart.
  EXPECT_TRUE(check_request_head("GET /ok HTTP/1.1\r\nHost: x\r\n\r\n", kMaxBody).authority.empty());
}

TEST(RequestHead, FindsTheEndOfTheHead) {
  // The last header line has ended, but the empty line is still to come.
  EXPECT_FALSE(find_head_end("GET / HTTP/1.1\r\nHost: x\r\n"));
  // The request line is 14 bytes and the two CRLFs 4, so the next request's "GET" begins at 18.
  EXPECT_EQ(find_head_end("GET / HTTP/1.1\r\n\r\nGET"), 18u);
  EXPECT_EQ(find_head_end("GET / HTTP/1.1\n\n"), 16u);
  EXPECT_EQ(find_head_end("GET / HTTP/1.1\r\n\r\nbody\n\n"), 18u);
}

TEST(RequestHead, OversizedHeadsGet414Or431) {
  EXPECT_EQ(oversized_head_status("GET /aaaa", 100), 0);
  // The total is far below 1 << 20, but the line alone is 8197 bytes against a limit of 8192.
  EXPECT_EQ(oversized_head_status("GET /" + std::string(kMaxRequestLine, 'a'), 1 << 20), 414);
  // Past 100 bytes with no newline yet, so the request line is to blame.
  EXPECT_EQ(oversized_head_status("GET /" + std::string(200, 'a'), 100), 414);
  // Here the request line is complete and the header is what grew, hence 431.
  EXPECT_EQ(oversized_head_status("GET / HTTP/1.1\r\nX: " + std::string(200, 'a'), 100), 431);
}

struct ChunkCase {
  const char* name;
  std::string body;
  ChunkedBody::State state;
  // Checked only for rows that expect Complete.
  std::size_t size = 0;
};

TEST(ChunkedBody, TableOfBodies) {
  using S = ChunkedBody::State;
  // In "two chunks" the sizes add up as 3 + 5 for the first chunk, 10 + 12 for the second, and 3 +
  // 2 for the end, which makes 35; the "GET" behind them is not counted. "65" is hexadecimal for
  // 101, one over the data limit of 100. The 5000 zeros have no CRLF and pass the 4096 bytes an
  // unfinished line may take.
  const std::vector<ChunkCase> cases = {
      {"empty", "0\r\n\r\n", S::Complete, 5},
      {"two chunks", "3\r\nabc\r\nA;name=v\r\n0123456789\r\n0\r\n\r\nGET", S::Complete, 35},
      {"trailer", "1\r\na\r\n0\r\nX-T: 1\r\n\r\n", S::Complete, 19},
      {"unfinished", "3\r\nab", S::NeedMore},
      {"no last chunk", "3\r\nabc\r\n", S::NeedMore},
      {"data not followed by crlf", "3\r\nabcGET / HTTP/1.1\r\n\r\n", S::Bad},
      {"data followed by lf", "3\r\nabc\n0\r\n\r\n", S::Bad},
      {"cr then junk", "3\r\nabc\rX0\r\n\r\n", S::Bad},
      {"not hex", "g\r\nabc\r\n0\r\n\r\n", S::Bad},
      {"negative", "-1\r\n", S::Bad},
      {"space before size", " 3\r\nabc\r\n0\r\n\r\n", S::Bad},
      {"junk after size", "3x\r\nabc\r\n0\r\n\r\n", S::Bad},
      {"overflowing size", "ffffffffffffffffff\r\n", S::Bad},
      {"bad trailer", "0\r\nX-T : 1\r\n\r\n", S::Bad},
      {"over the data limit", "65\r\n", S::TooLarge},
      {"endless size line", std::string(5000, '0'), S::Bad},
  };
  for (const auto& c : cases) {
    // Each row needs a new object, because a final state sticks.
    ChunkedBody body(100, 1000);
    EXPECT_EQ(body.scan(c.body), c.state) << c.name;
    if (c.state == S::Complete) {
      EXPECT_EQ(body.size(), c.size) << c.name;
    }
  }
}

TEST(ChunkedBody, ResumesByteByByte) {
  // Has an extension, a second chunk and a trailer, so the cuts below fall inside every kind of
  // piece.
  const std::string wire = "3\r\nabc\r\n2;x\r\nde\r\n0\r\nT: v\r\n\r\n";
  ChunkedBody body(100, 1000);
  for (std::size_t n = 0; n < wire.size(); ++n) {
    // Each prefix extends the one before, as scan requires. ASSERT stops at the first failure,
    // since a final state would repeat for all later lengths.
    ASSERT_EQ(body.scan(std::string_view(wire).substr(0, n)), ChunkedBody::State::NeedMore) << n;
  }
  EXPECT_EQ(body.scan(wire), ChunkedBody::State::Complete);
  EXPECT_EQ(body.size(), wire.size());
}

TEST(ChunkedBody, FramingIsBoundedToo) {
  std::string wire;
  for (int i = 0; i < 100; ++i) wire += "1\r\na\r\n";
  // Each chunk costs 5 framing bytes, 3 for "1\r\n" and 2 after its data. Ten chunks use up the
  // 50, and the eleventh size line makes 53, with only 10 of the 1000 data bytes taken.
  ChunkedBody body(1000, 50);
  EXPECT_EQ(body.scan(wire), ChunkedBody::State::TooLarge);
}

}  // namespace
