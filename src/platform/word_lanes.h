// Four 32-bit words side by side in a 128-bit vector, with what BLAKE3 does to a word: add, XOR and rotate.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#if defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace zorvek {

// `+`, `^` and `[]` act lane by lane.
using WordLanes = std::uint32_t __attribute__((vector_size(16)));

template <int BITS>
std::uint32_t rotate_right(std::uint32_t word) {
  return std::rotr(word, BITS);
}

// Rotations by whole bytes are one shuffle.
template <int BITS>
WordLanes rotate_right(WordLanes words) {
  if constexpr (BITS == 8 || BITS == 16) {
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    const auto b = std::bit_cast<Bytes>(words);
    if constexpr (BITS == 8) {
      return std::bit_cast<WordLanes>(
          __builtin_shufflevector(b, b, 1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12));
    } else {
      return std::bit_cast<WordLanes>(
          __builtin_shufflevector(b, b, 2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
    }
  } else {
#if defined(__aarch64__)
    return vsriq_n_u32(vshlq_n_u32(words, 32 - BITS), words, BITS);
#else
    return (words >> BITS) | (words << (32 - BITS));
#endif
  }
}

// Lane j of result i is lane i of argument j.
inline std::array<WordLanes, 4> transpose_words(WordLanes a, WordLanes b, WordLanes c, WordLanes d) {
  const WordLanes ab_low = __builtin_shufflevector(a, b, 0, 4, 1, 5);
  const WordLanes ab_high = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const WordLanes cd_low = __builtin_shufflevector(c, d, 0, 4, 1, 5);
  const WordLanes cd_high = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  return {__builtin_shufflevector(ab_low, cd_low, 0, 1, 4, 5), __builtin_shufflevector(ab_low, cd_low, 2, 3, 6, 7),
          __builtin_shufflevector(ab_high, cd_high, 0, 1, 4, 5), __builtin_shufflevector(ab_high, cd_high, 2, 3, 6, 7)};
}

}  // namespace zorvek
