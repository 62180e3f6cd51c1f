// Chaos: the demo catalogue as a real catalogue sends it (`--chaos <seed>`). The records
// carry long non-ASCII texts (CJK, right-to-left scripts, emoji, combining marks, now and
// then a byte that is not UTF-8), "N/A" and empty strings, numbers as strings, "nan",
// "inf", "1e999" and huge numbers, null members, one object where a list is expected,
// duplicate ids, missing pictures, a title with 400 cast entries and a 1,000-item
// playlist; a small share of catalogue calls is slow or fails the first time it is asked.
// Every choice follows from the chaos seed and the call alone, so one seed always gives
// the same catalogue and the same faults.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "demo/catalogue.h"

namespace demo {

inline constexpr int kChaosCastCount = 400;
inline constexpr std::size_t kChaosPlaylistSize = 1000;
inline constexpr int kChaosSlowMs = 300;

// Long texts, a title with 400 cast entries and a 1,000-item playlist, applied to a
// generated catalogue before its replies are built.
void apply_chaos_catalogue(Catalogue& c, std::uint64_t chaos_seed);

// Whether the records of this call are reshaped (catalogue service and people search).
bool chaos_reshapes(std::string_view path);

// The reply text with the chaos applied; text that is not JSON comes back unchanged.
std::string chaos_reply(std::uint64_t chaos_seed, std::string_view target, std::string_view body);

// What to do with a call before it is answered.
enum class ChaosCall { plain, slow, fail };

class Chaos {
 public:
  explicit Chaos(std::uint64_t seed) : seed_(seed) {}
  std::uint64_t seed() const { return seed_; }
  // A call chosen to fail fails the first time its method and target are asked only, as a
  // passing fault of the service would; a chosen slow call is slow every time.
  ChaosCall decide(std::string_view method, std::string_view path, std::string_view target);

 private:
  std::uint64_t seed_;
  std::mutex mu_;
  std::set<std::string, std::less<>> failed_;
};

}  // namespace demo
