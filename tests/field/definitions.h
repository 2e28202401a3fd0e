// The field products straight from their definitions, on plain integers: the oracles of this folder.
#pragma once

#include <bit>
#include <cstddef>

#include "field/tower.h"

namespace zorvek::test {

using Wide = __uint128_t;

// Shift and XOR, modulo x^bits + tail.
inline Wide polynomial_product(Wide a, Wide b, std::size_t bits, unsigned tail) {
  const Wide top = Wide{1} << (bits - 1);
  Wide product = 0;
  for (; b != 0; b >>= 1) {
    if ((b & 1) != 0) product ^= a;
    a = (a & top) != 0 ? ((a ^ top) << 1) ^ tail : a << 1;
  }
  return product;
}

template <WordField F>
F slow_product(F a, F b) {
  const unsigned tail = F::BITS == 16 ? 0x2B : F::BITS == 32 ? 0x8D : 0x1B;
  return {static_cast<typename F::Word>(polynomial_product(a.value, b.value, F::BITS, tail))};
}

inline B128 slow_product(B128 a, B128 b) {
  return std::bit_cast<B128>(polynomial_product(std::bit_cast<Wide>(a), std::bit_cast<Wide>(b), 128, 0x87));
}

inline B256 slow_product(const B256& a, const B256& b) {
  const B128 top = slow_product(a.hi, b.hi);  // of X^2 = X + alpha
  return {slow_product(a.lo, b.lo) + slow_product(top, B256_ALPHA),
          slow_product(a.lo, b.hi) + slow_product(a.hi, b.lo) + top};
}

// The product of tower words of 8 to 128 bits, level by level.
inline Wide tower_product(Wide a, Wide b, std::size_t bits) {
  if (bits == 8) return polynomial_product(a, b, 8, 0x1B);
  const std::size_t half = bits / 2;
  const Wide mask = (Wide{1} << half) - 1;
  const Wide low = tower_product(a & mask, b & mask, half);
  const Wide top = tower_product(a >> half, b >> half, half);
  const Wide mixed = tower_product((a & mask) ^ (a >> half), (b & mask) ^ (b >> half), half);
  return (low ^ tower_product(top, Wide{0x20} << (half - 8), half)) | (mixed ^ low) << half;
}

inline TowerB128 slow_product(const TowerB128& a, const TowerB128& b) {
  return std::bit_cast<TowerB128>(tower_product(std::bit_cast<Wide>(a), std::bit_cast<Wide>(b), 128));
}

inline TowerB256 slow_product(const TowerB256& a, const TowerB256& b) {
  const TowerB128 top = slow_product(a.hi(), b.hi());
  return TowerB256::from_halves(slow_product(a.lo(), b.lo()) + slow_product(top, {{0, 0x2000000000000000}}),
                                slow_product(a.lo(), b.hi()) + slow_product(a.hi(), b.lo()) + top);
}

// a + a^2 + a^4 + ..., which is zero or one.
template <typename F>
F slow_trace(F a) {
  F sum{};
  for (std::size_t i = 0; i < F::BITS; ++i, a *= a) sum += a;
  return sum;
}

}  // namespace zorvek::test
