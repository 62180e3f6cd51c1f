// Rng: the seeded generator behind every invented title, name and number of the demo
// catalogue. It is splitmix64 with our own range mapping (no std distributions, whose
// output differs between standard libraries), so one seed gives the same catalogue on
// every machine. Each entity draws from its own stream (`Rng::of`), so adding a field to
// one kind of record leaves every other record unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace demo {

class Rng {
 public:
  explicit Rng(std::uint64_t state) : state_(state) {}

  // A stream for one entity: the seed, a topic number and the entity's index.
  static Rng of(std::uint64_t seed, std::uint64_t topic, std::uint64_t index) {
    Rng r(seed ^ (topic * 0x9E3779B97F4A7C15ull));
    r.state_ ^= r.next() + index * 0xBF58476D1CE4E5B9ull;
    r.next();
    return r;
  }

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1 (0 when n is 0).
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
  // lo .. hi inclusive.
  int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<std::size_t>(hi - lo + 1))); }
  // [0, 1)
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  bool chance(double p) { return unit() < p; }
  // An index skewed towards the start: the front of a list is picked far more often.
  std::size_t skewed(std::size_t n) {
    const double u = unit();
    return static_cast<std::size_t>(static_cast<double>(n) * u * u);
  }

  template <typename T>
  const T& pick(std::span<const T> items) {
    return items[below(items.size())];
  }

 private:
  std::uint64_t state_;
};

}  // namespace demo
