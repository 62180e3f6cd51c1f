// The strict pass over request heads and chunked bodies, fed as the Listener feeds it: the
// bytes of a connection in growing prefixes.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "server/incoming_request.h"
#include "server/request_head.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = quor::fuzz::as_text(data, size);
  // The first byte picks where the bytes are cut, so arrival in pieces is covered.
  const std::size_t step = size > 0 ? 1 + data[0] % 64 : 1;

  IncomingRequest request(4096, 1 << 16, 4096);
  IncomingRequest whole(4096, 1 << 16, 4096);
  for (std::size_t n = 0; n <= input.size(); n += step) {
    const auto step_now = request.advance(input.substr(0, n));
    if (step_now == IncomingRequest::Step::Ready || step_now == IncomingRequest::Step::Refuse) break;
  }
  const auto final_step = request.advance(input);
  // Cutting the bytes differently must not change the verdict.
  if (whole.advance(input) != final_step || whole.refusal() != request.refusal()) std::abort();

  if (const auto end = find_head_end(input)) {
    const auto head = check_request_head(input.substr(0, *end), 1 << 16);
    if (head.status == 0 && head.method.empty()) std::abort();
  }
  ChunkedBody body(1 << 16, 4096);
  if (body.scan(input) == ChunkedBody::State::Complete && body.size() > input.size()) std::abort();
  return 0;
}
