// Many slow clients on many loopback addresses, for the tests and the benchmark of the
// server under pressure: each address keeps its connections open with half a request head
// (or a whole head announcing an 8 MB body) and, when trickling, adds a byte to each every
// half second, so no request ever completes; a connection the server closes is opened
// again at once. A visitor on 127.0.0.1 then asks for a route.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace server_test {

enum class SlowPart { Head, Body };

class SlowHeads {
 public:
  // `addresses` source addresses (127.0.0.2 upwards), `per_address` connections each, slow
  // in `part`; without `trickle` they send nothing after their first bytes.
  SlowHeads(int port, int addresses, int per_address, SlowPart part = SlowPart::Head, bool trickle = true);
  ~SlowHeads();
  SlowHeads(const SlowHeads&) = delete;
  SlowHeads& operator=(const SlowHeads&) = delete;

  // Connections the server had closed and that were opened again, so far.
  long reopened() const { return reopened_.load(); }
  // Waits (at most `limit`) until the server has closed slow connections to make room:
  // the table is full. False when that did not happen.
  bool wait_until_full(std::chrono::milliseconds limit) const;

 private:
  std::atomic<long> reopened_{0};
  std::jthread thread_;
};

struct VisitorTry {
  int status = 0;  // 0: no answer within the wait
  std::chrono::milliseconds took{0};
};
// Raises this process's soft descriptor limit to `wanted` (or the hard limit when lower):
// each slow connection holds one.
void raise_own_descriptor_limit(unsigned long wanted);

// `tries` requests for `target` from 127.0.0.1, one after another, each given `wait`.
std::vector<VisitorTry> visit(int port, const std::string& target, int tries, std::chrono::milliseconds wait);

}  // namespace server_test
