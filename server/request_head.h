// The strict pass over a request before httplib parses it. httplib stays the parser of
// record; this pass refuses what it would misread or what could frame a request two ways
// (whitespace before a colon, folded lines, bare CR or LF, two lengths, chunked framing on
// HTTP/1.0), and tells the Listener how long the body is, so that the whole request can be
// collected before a worker is committed to it. Pure functions over bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

enum class BodyFraming {
  None,     // no body
  Length,   // Content-Length bytes follow the head
  Chunked,  // Transfer-Encoding: chunked
};

struct HeadVerdict {
  int status = 0;         // 0: hand it to the parser; otherwise refuse with it and close
  std::string method;     // from the request line, empty when it could not be read
  std::string target;     // in origin form ("/path?query"), also for an absolute-form target
  std::string authority;  // the host of an absolute-form target ("http://host/path"), else empty
  BodyFraming framing = BodyFraming::None;
  std::size_t content_length = 0;  // for BodyFraming::Length
  bool expect_continue = false;    // "Expect: 100-continue" with a body to come
  // What proxies said about the client: the X-Forwarded-For and Forwarded values, each
  // header's repeats joined with ", " in order (whether to believe them is the caller's).
  std::string forwarded_for;
  std::string forwarded;
};

// Longest request line taken; a longer one is answered 414.
inline constexpr std::size_t kMaxRequestLine = 8 * 1024;

// Where the head in `received` ends (just after its empty line), none while it is
// incomplete. A bare "\n\n" counts as an end too, so that the check can refuse it at once.
std::optional<std::size_t> find_head_end(std::string_view received);

// The status for bytes that have grown past `max_head` without a complete head (or whose
// first line is already too long): 414 while the request line is unfinished or too long,
// else 431; 0 while the bytes may still become a good head.
int oversized_head_status(std::string_view received, std::size_t max_head);

// Checks a complete head (as delimited by find_head_end). `max_body` turns a longer
// Content-Length into 413.
HeadVerdict check_request_head(std::string_view head, std::size_t max_body);

// Follows a chunked body as its bytes arrive, checking the framing on the way: hex chunk
// sizes, CRLF after every chunk's data, trailer lines under the same rules as header lines.
class ChunkedBody {
 public:
  enum class State { NeedMore, Complete, Bad, TooLarge };

  // `max_data` bounds the sum of the chunk sizes, `max_framing` the bytes of the chunk lines
  // and trailers.
  ChunkedBody(std::size_t max_data, std::size_t max_framing) : max_data_(max_data), max_framing_(max_framing) {}

  // `body` is every byte received after the head so far (a prefix of the same bytes as in
  // the last call, grown); scanning resumes where it stopped.
  State scan(std::string_view body);
  // The bytes the body takes on the wire, once Complete.
  std::size_t size() const { return pos_; }

 private:
  enum class Stage { SizeLine, Data, DataEnd, Trailer, Done };
  State fail(State s) { return state_ = s; }

  std::size_t max_data_, max_framing_;
  Stage stage_ = Stage::SizeLine;
  State state_ = State::NeedMore;
  std::size_t pos_ = 0;      // bytes of `body` consumed
  std::size_t left_ = 0;     // data bytes left in the current chunk
  std::size_t data_ = 0;     // data bytes so far
  std::size_t framing_ = 0;  // framing bytes so far
};
