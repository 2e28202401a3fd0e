// Transposes of square matrices of bits and of lanes. Element (r, c) of a bit matrix is bit c of row r.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/vector.h"

namespace zorvek {

// In place: afterwards bit r of word c is the former bit c of word r.
void transpose_bits_64x64(std::span<std::uint64_t, 64> block);

// The same from one block into another (or the same one): 512 bytes each, with no alignment.
void transpose_bits_64x64(const void* source, void* target);

// The rows are the eight bytes of a word.
constexpr std::uint64_t transpose_bits_8x8(std::uint64_t rows) {
  const auto exchange = [&](int distance, std::uint64_t mask) {
    const std::uint64_t t = (rows ^ (rows >> distance)) & mask;
    rows ^= t ^ (t << distance);
  };
  exchange(7, 0x00AA00AA00AA00AA);
  exchange(14, 0x0000CCCC0000CCCC);
  exchange(28, 0x00000000F0F0F0F0);
  return rows;
}

// Sixteen matrices at once: matrix k has byte k of vector r as its row r.
[[gnu::always_inline]] inline void transpose_bits_8x8(std::array<V128, 8>& rows) {
#pragma GCC unroll 3
  for (int s = 1; s < 8; s *= 2) {
    const V128 mask = splat<8>(s == 1 ? 0x55 : s == 2 ? 0x33 : 0x0F);
#pragma GCC unroll 8
    for (std::size_t r = 0; r < 8; ++r) {
      const std::size_t partner = r | static_cast<std::size_t>(s);
      if (partner == r) continue;
      const V128 t = (shift_right<64>(rows[r], s) ^ rows[partner]) & mask;
      rows[r] ^= shift_left<64>(t, s);
      rows[partner] ^= t;
    }
  }
}

// ROUNDS perfect shuffles of all the lanes of N vectors. Each rotates the bits of a lane's index (vector, then lane)
// left by one, so log2(r) of them transpose a row-major matrix of r rows.
template <std::size_t BITS, std::size_t ROUNDS, std::size_t N>
[[gnu::always_inline]] inline void shuffle_lanes(std::array<V128, N>& vectors) {
  if constexpr (N > 1 && ROUNDS > 0) {
    const std::array<V128, N> before = vectors;
#pragma GCC unroll 16
    for (std::size_t i = 0; i < N / 2; ++i) {
      vectors[2 * i] = interleave_low<BITS>(before[i], before[i + N / 2]);
      vectors[2 * i + 1] = interleave_high<BITS>(before[i], before[i + N / 2]);
    }
    shuffle_lanes<BITS, ROUNDS - 1>(vectors);
  }
}

// Afterwards lane r of vector c is the former lane c of vector r: 16 x 16 bytes, 8 x 8, 4 x 4 or 2 x 2 wider lanes.
template <std::size_t BITS>
[[gnu::always_inline]] inline void transpose_lanes(std::array<V128, 128 / BITS>& vectors) {
  shuffle_lanes<BITS, std::countr_zero(128 / BITS)>(vectors);
}

// From 16 values of N bytes in memory order to byte planes (vector k holds byte k of each value), and back.
template <std::size_t N>
[[gnu::always_inline]] inline void to_byte_planes(std::array<V128, N>& vectors) {
  shuffle_lanes<8, 4>(vectors);
}
template <std::size_t N>
[[gnu::always_inline]] inline void from_byte_planes(std::array<V128, N>& vectors) {
  shuffle_lanes<8, std::countr_zero(N)>(vectors);
}

}  // namespace zorvek
