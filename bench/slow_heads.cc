// The route server under slow clients from many addresses: 20 loopback addresses
// (127.0.0.2-.21) each hold 60 connections with half a head (more than the server's whole
// table of connections), or 30 with a head announcing a large body, trickling a byte every
// half second or sending nothing more, while a visitor on 127.0.0.1 asks for a route 16
// times. Prints, for each kind, how many tries got 200 within 1 s and how long they took
// (the goal: at least 15 of 16).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "tests/server/server_process.h"
#include "tests/server/slow_heads.h"

using namespace server_test;
using namespace std::chrono_literals;

int main() {
  raise_own_descriptor_limit(4096);
  struct Kind {
    const char* name;
    SlowPart part;
    int per_address;
    bool trickle;
  } kinds[] = {{"slow heads", SlowPart::Head, 60, true},
               {"silent heads", SlowPart::Head, 60, false},
               {"slow bodies", SlowPart::Body, 30, true},
               {"silent bodies", SlowPart::Body, 30, false}};
  for (const auto& kind : kinds) {
    TempDir dir("quor-bench-slow-heads");
    const std::filesystem::path root = dir.path();
    write_script(root / "routes/ok", "printf 'Content-Type: text/plain\\r\\n\\r\\nok'\n");
    ServerProcess server({root / "routes"}, root / "log");
    if (server.port() == 0) return 1;
    SlowHeads attackers(server.port(), 20, kind.per_address, kind.part, kind.trickle);
    std::this_thread::sleep_for(3s);  // all connected, the first deadlines under way
    const auto tries = visit(server.port(), "/ok", 16, 5s);
    int within = 0;
    std::vector<long long> took;
    for (const auto& t : tries) {
      within += t.status == 200 && t.took <= 1s;
      took.push_back(t.took.count());
    }
    std::sort(took.begin(), took.end());
    std::printf(
        "%s 20 addresses x %d: visitor got 200 within 1 s in %d of %zu tries; "
        "median %lld ms, slowest %lld ms; %ld slow connections reopened\n",
        kind.name, kind.per_address, within, tries.size(), took[took.size() / 2], took.back(), attackers.reopened());
  }
  return 0;
}
