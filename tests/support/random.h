// A small deterministic generator (SplitMix64) for tests and benchmarks.
//
//   Random random(1);
//   const B256 r = random.next<B256>();
//   const std::vector<B32> cells = random.vector<B32>(1024);
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "field/tower.h"

namespace zorvek::test {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0) : state_(seed) {}

  std::uint64_t word() {
    std::uint64_t z = state_ += 0x9E3779B97F4A7C15;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }

  // A number from 0 to bound - 1.
  std::uint64_t below(std::uint64_t bound) { return word() % bound; }

  void fill(std::span<std::uint8_t> out) {
    for (std::size_t at = 0; at < out.size(); at += 8) {
      const std::uint64_t bits = word();
      std::memcpy(&out[at], &bits, std::min<std::size_t>(8, out.size() - at));
    }
  }

  std::vector<std::uint8_t> bytes(std::size_t count) {
    std::vector<std::uint8_t> out(count);
    fill(out);
    return out;
  }

  // A uniform word, field element, packed word or array of them. A `Bit` is 0 or 1.
  template <typename T>
  T next() {
    if constexpr (std::is_same_v<T, bool>) {
      return (word() & 1) != 0;
    } else if constexpr (std::is_same_v<T, Bit>) {
      return {static_cast<std::uint8_t>(word() & 1)};
    } else {
      std::array<std::uint8_t, sizeof(T)> image;
      fill(image);
      return std::bit_cast<T>(image);
    }
  }

  template <typename T>
  std::vector<T> vector(std::size_t count) {
    std::vector<T> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = next<T>();
    return out;
  }

  B128 b128() { return next<B128>(); }
  B256 b256() { return next<B256>(); }

 private:
  std::uint64_t state_;
};

}  // namespace zorvek::test
