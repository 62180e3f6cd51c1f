// One request as its bytes arrive, before any worker sees it: the head up to its empty line,
// checked by the strict pass, then the whole body by its framing. The Listener feeds it the
// connection's bytes and hands the connection to a worker only once it says Ready, so a
// slow client costs a buffer, never a worker.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "server/request_head.h"

class IncomingRequest {
 public:
  enum class Step {
    Head,    // the head is not complete yet
    Body,    // the head passed; body bytes are still to come
    Ready,   // the whole request has arrived
    Refuse,  // answer refusal() and close
  };

  IncomingRequest(std::size_t max_head, std::size_t max_body, std::size_t max_framing)
      : max_head_(max_head), max_body_(max_body), max_framing_(max_framing) {}

  // `received` is every byte of the connection since this request began, grown since the
  // last call; bytes after the request (a pipelined one) are left alone.
  Step advance(std::string_view received);

  Step step() const { return step_; }
  int refusal() const { return head_.status; }
  // What the strict pass read from the head (method and target also for refusals).
  const HeadVerdict& head() const { return head_; }
  // Body bytes received so far (with chunk framing).
  std::size_t body_received(std::string_view received) const;

 private:
  Step refuse(int status);

  std::size_t max_head_, max_body_, max_framing_;
  Step step_ = Step::Head;
  HeadVerdict head_;
  std::size_t head_size_ = 0;
  std::size_t head_scanned_ = 0;  // bytes already searched for the end of the head
  std::optional<ChunkedBody> chunked_;
};
