// 32-bit words side by side in 128-bit vectors, with what BLAKE3 does to a word: add, XOR and rotate.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#if defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace zorvek {

// Four words. `+`, `^` and `[]` act lane by lane.
using WordVector = std::uint32_t __attribute__((vector_size(16)));

template <int BITS>
std::uint32_t rotate_right(std::uint32_t word) {
  return std::rotr(word, BITS);
}

// Rotations by whole bytes are one shuffle.
template <int BITS>
WordVector rotate_right(WordVector words) {
  if constexpr (BITS == 8 || BITS == 16) {
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    const auto b = std::bit_cast<Bytes>(words);
    if constexpr (BITS == 8) {
      return std::bit_cast<WordVector>(
          __builtin_shufflevector(b, b, 1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12));
    } else {
      return std::bit_cast<WordVector>(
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

// Eight words. A vector operation takes two cycles on many processors, which start up to four in each: the four mixes
// of a BLAKE3 step keep them only half busy with one vector a word.
struct WordLanes {
  WordVector low;
  WordVector high;

  friend WordLanes operator+(const WordLanes& a, const WordLanes& b) { return {a.low + b.low, a.high + b.high}; }
  friend WordLanes operator+(const WordLanes& a, std::uint32_t b) { return {a.low + b, a.high + b}; }
  friend WordLanes operator^(const WordLanes& a, const WordLanes& b) { return {a.low ^ b.low, a.high ^ b.high}; }

  // Lane j is word(j).
  template <class Word>
  static WordLanes of(const Word& word) {
    return {WordVector{word(0), word(1), word(2), word(3)}, WordVector{word(4), word(5), word(6), word(7)}};
  }
};

template <int BITS>
WordLanes rotate_right(const WordLanes& words) {
  return {rotate_right<BITS>(words.low), rotate_right<BITS>(words.high)};
}

// Lane j of result i is lane i of argument j.
inline std::array<WordVector, 4> transpose_words(WordVector a, WordVector b, WordVector c, WordVector d) {
  const WordVector ab_low = __builtin_shufflevector(a, b, 0, 4, 1, 5);
  const WordVector ab_high = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const WordVector cd_low = __builtin_shufflevector(c, d, 0, 4, 1, 5);
  const WordVector cd_high = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  return {__builtin_shufflevector(ab_low, cd_low, 0, 1, 4, 5), __builtin_shufflevector(ab_low, cd_low, 2, 3, 6, 7),
          __builtin_shufflevector(ab_high, cd_high, 0, 1, 4, 5), __builtin_shufflevector(ab_high, cd_high, 2, 3, 6, 7)};
}

}  // namespace zorvek
