/*
 * Feeds whole and broken requests to IncomingRequest and checks the step it reaches, the refusal
 * status and, where it matters, the exact byte at which it decides. Most cases arrive one byte at
 * a time, so every split of the head's end and of the chunk framing is passed through on the way.
 */
#include "server/incoming_request.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Step = IncomingRequest::Step;

// Feeds `bytes` one at a time; the step after the last one and the bytes it took to get there.
std::pair<Step, std::size_t> feed_bytewise(IncomingRequest& r, const std::string& bytes) {
  for (std::size_t n = 1; n <= bytes.size(); ++n) {
    const auto step = r.advance(std::string_view(bytes).substr(0, n));
    // Stopping at the first final step makes `n` the earliest byte count at which the request was
    // decided.
    if (step == Step::Ready || step == Step::Refuse) return {step, n};
  }
  return {r.step(), bytes.size()};
}

TEST(IncomingRequest, IsReadyOnceTheWholeRequestArrived) {
  const std::string get = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string post = "POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc";
  const std::string chunked = "POST /a HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\n\r\n";
  for (const auto& request : {get, post, chunked}) {
    IncomingRequest r(1024, 100, 100);
    // A pipelined request behind it is left alone.
    EXPECT_EQ(feed_bytewise(r, request + get), std::make_pair(Step::Ready, request.size())) << request;
  }
}

TEST(IncomingRequest, WaitsForTheBodyThenRefusesWhatTheFramingForbids) {
  IncomingRequest body(1024, 100, 100);
  EXPECT_EQ(body.advance("POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nab"), Step::Body);
  EXPECT_EQ(body.body_received("POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nab"), 2u);

  // After the one-byte chunk "a" a line end must follow; the "G" in its place breaks the framing.
  IncomingRequest bad_chunk(1024, 100, 100);
  EXPECT_EQ(feed_bytewise(bad_chunk,
                          "POST /a HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "1\r\naGET")
                .first,
            Step::Refuse);
  EXPECT_EQ(bad_chunk.refusal(), 400);

  // The body limit of 4 applies to the sum of the chunks: each holds 3 bytes, but together they
  // make 6.
  IncomingRequest too_big(1024, 4, 100);
  EXPECT_EQ(feed_bytewise(too_big,
                          "POST /a HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "3\r\nabc\r\n3\r\nabc\r\n0\r\n\r\n")
                .first,
            Step::Refuse);
  EXPECT_EQ(too_big.refusal(), 413);
}

TEST(IncomingRequest, OversizedHeadsAreRefusedAsSoonAsTheyAre) {
  // The head limit of 64 KiB is far above the 20005 bytes sent, so only the request line limit can
  // refuse this one, and it does so one byte past kMaxRequestLine.
  IncomingRequest long_line(64 * 1024, 100, 100);
  const auto [step, at] = feed_bytewise(long_line, "GET /" + std::string(20000, 'a'));
  EXPECT_EQ(step, Step::Refuse);
  EXPECT_EQ(long_line.refusal(), 414);
  EXPECT_EQ(at, kMaxRequestLine + 1);

  // Here the request line is complete and short, and the fields push the head over its 100 bytes,
  // so the status is 431 rather than 414.
  IncomingRequest many_fields(100, 100, 100);
  EXPECT_EQ(feed_bytewise(many_fields, "GET / HTTP/1.1\r\nHost: x\r\n" + std::string(200, 'X')).first, Step::Refuse);
  EXPECT_EQ(many_fields.refusal(), 431);
}

}  // namespace
