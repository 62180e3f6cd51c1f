// The route server under slow request heads from many addresses: 20 loopback addresses
// (127.0.0.2-.21) each hold 60 connections with half a head, more than the server's whole
// table of connections, while a visitor on 127.0.0.1 asks for a route 16 times. Prints how
// many tries got 200 within 1 s and how long they took (the goal: at least 15 of 16).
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
  TempDir dir("quor-bench-slow-heads");
  const std::filesystem::path root = dir.path();
  write_script(root / "routes/ok", "printf 'Content-Type: text/plain\\r\\n\\r\\nok'\n");
  ServerProcess server({root / "routes"}, root / "log");
  if (server.port() == 0) return 1;
  SlowHeads attackers(server.port(), 20, 60);
  if (!attackers.wait_until_full(60s)) std::printf("the slow heads did not fill the table\n");
  const auto tries = visit(server.port(), "/ok", 16, 5s);
  int within = 0;
  std::vector<long long> took;
  for (const auto& t : tries) {
    within += t.status == 200 && t.took <= 1s;
    took.push_back(t.took.count());
  }
  std::sort(took.begin(), took.end());
  std::printf(
      "slow heads 20 addresses x 60: visitor got 200 within 1 s in %d of %zu tries; "
      "median %lld ms, slowest %lld ms; %ld slow connections reopened\n",
      within, tries.size(), took[took.size() / 2], took.back(), attackers.reopened());
  return 0;
}
