/*
 * Turns a growing buffer into a step: it looks for the end of the head, has the head checked, then
 * measures the body by its length or with the chunk scanner. Offsets kept between calls index into
 * the buffer, so each call must pass the request from its first byte. Ready and Refuse are final;
 * later calls return them unchanged.
 */
#include "server/incoming_request.h"

IncomingRequest::Step IncomingRequest::refuse(int status) {
  head_.status = status;
  return step_ = Step::Refuse;
}

IncomingRequest::Step IncomingRequest::advance(std::string_view received) {
  if (step_ == Step::Head) {
    // Only the new bytes (and the three before them) can complete the head.
    const auto from = head_scanned_ > 3 ? head_scanned_ - 3 : 0;
    auto end = find_head_end(received.substr(from));
    if (end) *end += from;
    head_scanned_ = received.size();
    if (!end || *end > max_head_) {
      // An unfinished head within both limits just waits. A complete head over max_head_ cannot
      // return here, because `received` is at least as long as that head.
      if (received.size() <= kMaxRequestLine && received.size() <= max_head_) return step_;
      const int status = oversized_head_status(received, max_head_);
      return status != 0 ? refuse(status) : step_;
    }
    head_ = check_request_head(received.substr(0, *end), max_body_);
    head_size_ = *end;
    if (head_.status != 0) return step_ = Step::Refuse;
    switch (head_.framing) {
      case BodyFraming::None: return step_ = Step::Ready;
      case BodyFraming::Length: break;
      case BodyFraming::Chunked: chunked_.emplace(max_body_, max_framing_); break;
    }
    // No return here: body bytes that came along with the head are measured in the same call.
    step_ = Step::Body;
  }
  if (step_ != Step::Body) return step_;
  const auto body = received.substr(head_size_);
  if (!chunked_) {
    return body.size() >= head_.content_length ? step_ = Step::Ready : step_;
  }
  switch (chunked_->scan(body)) {
    case ChunkedBody::State::NeedMore: return step_;
    case ChunkedBody::State::Complete: return step_ = Step::Ready;
    case ChunkedBody::State::Bad: return refuse(400);
    case ChunkedBody::State::TooLarge: return refuse(413);
  }
  return step_;
}

std::size_t IncomingRequest::body_received(std::string_view received) const {
  return received.size() > head_size_ ? received.size() - head_size_ : 0;
}
