// Packed lane words: several values of one lane field side by side, lane 0 at the lowest address, added and multiplied
// lane by lane. A word of B8, B16, B32 or B64 is one vector; a word of B128 is four.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>

#include "field/lane.h"

namespace zorvek {

namespace detail {

template <WordField F>
[[gnu::always_inline]] inline V128 multiply_lanes(V128 a, V128 b) {
  constexpr std::size_t N = F::BITS;
  if constexpr (N == 8) {
    return gf256_multiply(a, b);
  } else if constexpr (N == 64) {
    const V128 first = clmul_low(a, b);
    const V128 second = clmul_high(a, b);
    return reduce_lanes<F>(interleave_low<64>(first, second), interleave_high<64>(first, second));
  } else {
    // The even lanes, then the odd ones, each alone in a slot of 2N bits. With two slots in a word (B16), the product
    // of the words has the cross terms in slot 1, between the two products that are wanted.
    const V128 low_half = splat<2 * N>((LaneWord<2 * N>{1} << N) - 1);
    const auto products = [](V128 x, V128 y) { return even_lanes<2 * N>(clmul_low(x, y), clmul_high(x, y)); };
    const V128 even = products(a & low_half, b & low_half);
    const V128 odd = products(shift_right<2 * N>(a, N), shift_right<2 * N>(b, N));
    return reduce_lanes<F>((even & low_half) | shift_left<2 * N>(odd, N),
                           shift_right<2 * N>(even, N) | and_not(odd, low_half));
  }
}

}  // namespace detail

// `PackedLanes<F> a;` is uninitialised and `PackedLanes<F>{}` is zero.
template <LaneField F>
struct PackedLanes {
  using Scalar = F;
  static constexpr std::size_t VECTORS = WordField<F> ? 1 : 4;
  static constexpr std::size_t LANES = VECTORS * 16 / sizeof(F);

  std::array<V128, VECTORS> vectors;

  // The word whose vector i is make(i).
  template <typename Make>
  [[gnu::always_inline]] static PackedLanes generate(Make make) {
    if constexpr (VECTORS == 1) {
      return {{make(0U)}};
    } else {
      return {{make(0U), make(1U), make(2U), make(3U)}};
    }
  }

  // LANES consecutive cells, with no alignment.
  static PackedLanes load(const void* cells) {
    return generate([&](std::size_t i) { return V128::load(static_cast<const std::byte*>(cells) + 16 * i); });
  }
  void store(void* cells) const { std::memcpy(cells, vectors.data(), sizeof vectors); }

  static PackedLanes broadcast(F value) {
    if constexpr (WordField<F>) {
      return {{splat<F::BITS>(value.value)}};
    } else {
      return generate([&](std::size_t) { return value.bits; });
    }
  }
  static PackedLanes zero() { return {}; }
  static PackedLanes one() { return broadcast(F::one()); }

  F lane(std::size_t k) const {
    if constexpr (WordField<F>) {
      return {get_lane<F::BITS>(vectors[0], k)};
    } else {
      return F(vectors[k]);
    }
  }

  friend bool operator==(const PackedLanes& a, const PackedLanes& b) { return a.vectors == b.vectors; }

  [[gnu::always_inline]] friend PackedLanes operator+(const PackedLanes& a, const PackedLanes& b) {
    return generate([&](std::size_t i) { return a.vectors[i] ^ b.vectors[i]; });
  }

  [[gnu::always_inline]] friend PackedLanes operator*(const PackedLanes& a, const PackedLanes& b) {
    if constexpr (WordField<F>) {
      return {{detail::multiply_lanes<F>(a.vectors[0], b.vectors[0])}};
    } else {
      return generate([&](std::size_t i) { return (a.lane(i) * b.lane(i)).bits; });
    }
  }

  [[gnu::always_inline]] friend PackedLanes operator*(F a, const PackedLanes& b) { return broadcast(a) * b; }
  [[gnu::always_inline]] PackedLanes& operator+=(const PackedLanes& b) { return *this = *this + b; }
  [[gnu::always_inline]] PackedLanes& operator*=(const PackedLanes& b) { return *this = *this * b; }
};

using PackedB8x16 = PackedLanes<B8>;
using PackedB16x8 = PackedLanes<B16>;
using PackedB32x4 = PackedLanes<B32>;
using PackedB64x2 = PackedLanes<B64>;
using PackedB128x4 = PackedLanes<B128>;

// One scalar factor of many packed words: `multiplier * word`. For B8 and B16 it is a set of nibble tables, which beat
// the general product but take two (B8) or eight (B16) such products to prepare: keep the twiddles of a transform so.
template <LaneField F>
class LaneMultiplier {
 public:
  LaneMultiplier() = default;
  explicit LaneMultiplier(F factor) : factor_(PackedLanes<F>::broadcast(factor)) {}

  [[gnu::always_inline]] PackedLanes<F> operator*(const PackedLanes<F>& word) const { return factor_ * word; }

 private:
  PackedLanes<F> factor_;
};

template <>
class LaneMultiplier<B8> {
 public:
  LaneMultiplier() = default;
  explicit LaneMultiplier(B8 factor) {
    constexpr V128 NIBBLES = V128::from_words(0x0706050403020100, 0x0F0E0D0C0B0A0908);
    low_ = gf256_multiply(splat<8>(factor.value), NIBBLES);
    high_ = gf256_multiply(splat<8>(factor.value), shift_left<8>(NIBBLES, 4));
  }

  [[gnu::always_inline]] PackedB8x16 operator*(const PackedB8x16& word) const {
    return {{lookup_bytes(low_, low_nibbles(word.vectors[0])) ^ lookup_bytes(high_, high_nibbles(word.vectors[0]))}};
  }

 private:
  V128 low_;
  V128 high_;
};

template <>
class LaneMultiplier<B16> {
 public:
  LaneMultiplier() = default;
  explicit LaneMultiplier(B16 factor);

  // Each nibble is moved to the low byte of its lane. The high byte is then index 0, whose image is 0.
  [[gnu::always_inline]] PackedB16x8 operator*(const PackedB16x8& word) const {
    V128 low{};
    V128 high{};
#pragma GCC unroll 4
    for (std::size_t k = 0; k < 4; ++k) {
      const V128 nibbles = shift_right<16>(word.vectors[0], static_cast<int>(4 * k)) & splat<16>(0x0F);
      low ^= lookup_bytes(low_[k], nibbles);
      high ^= lookup_bytes(high_[k], nibbles);
    }
    return {{low ^ shift_left<16>(high, 8)}};
  }

 private:
  std::array<V128, 4> low_;  // the low byte of factor * (u << 4k), at index u of table k
  std::array<V128, 4> high_;
};

template <>
class LaneMultiplier<B128> {
 public:
  LaneMultiplier() = default;
  explicit LaneMultiplier(B128 factor) : factor_(factor) {}

  [[gnu::always_inline]] PackedB128x4 operator*(const PackedB128x4& word) const {
    return PackedB128x4::generate([&](std::size_t i) { return (factor_ * word.lane(i)).bits; });
  }

 private:
  B128Multiplier factor_;
};

}  // namespace zorvek
