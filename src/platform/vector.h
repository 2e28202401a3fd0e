// The 128-bit vector primitives. Each has one meaning on both processors; the rest of the library uses no intrinsic.
//
// A vector is 16 bytes in memory order. Seen as lanes of BITS bits (8, 16, 32 or 64), lane 0 is at the lowest address
// and each lane is a little-endian integer. What the compiler's generic vectors express well is defined here, and the
// rest in vector_arm.h and vector_x86.h. The AES rounds are in aes.h.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zorvek {

static_assert(std::endian::native == std::endian::little);

namespace detail {

template <std::size_t BITS>
struct VectorLanes;
template <>
struct VectorLanes<8> {
  using Word = std::uint8_t;
  using Vector [[gnu::vector_size(16)]] = std::uint8_t;
};
template <>
struct VectorLanes<16> {
  using Word = std::uint16_t;
  using Vector [[gnu::vector_size(16)]] = std::uint16_t;
};
template <>
struct VectorLanes<32> {
  using Word = std::uint32_t;
  using Vector [[gnu::vector_size(16)]] = std::uint32_t;
};
template <>
struct VectorLanes<64> {
  using Word = std::uint64_t;
  using Vector [[gnu::vector_size(16)]] = std::uint64_t;
};

}  // namespace detail

// The unsigned integer of one lane.
template <std::size_t BITS>
using LaneWord = typename detail::VectorLanes<BITS>::Word;

// One vector register. `V128 v;` is uninitialised and `V128{}` is zero.
struct V128 {
  using Words = detail::VectorLanes<64>::Vector;
  Words words;

  static constexpr V128 from_words(std::uint64_t low, std::uint64_t high) { return {Words{low, high}}; }

  // Loads and stores need no alignment.
  static V128 load(const void* source) {
    V128 v;
    std::memcpy(&v.words, source, sizeof v.words);
    return v;
  }
  void store(void* target) const { std::memcpy(target, &words, sizeof words); }

  std::uint64_t low() const { return words[0]; }
  std::uint64_t high() const { return words[1]; }

  friend constexpr V128 operator^(V128 a, V128 b) { return {a.words ^ b.words}; }
  friend constexpr V128 operator&(V128 a, V128 b) { return {a.words & b.words}; }
  friend constexpr V128 operator|(V128 a, V128 b) { return {a.words | b.words}; }
  friend V128 operator~(V128 a) { return {~a.words}; }
  constexpr V128& operator^=(V128 b) { return *this = *this ^ b; }
  constexpr V128& operator&=(V128 b) { return *this = *this & b; }
  constexpr V128& operator|=(V128 b) { return *this = *this | b; }
};

namespace detail {

template <std::size_t BITS>
typename VectorLanes<BITS>::Vector as_lanes(V128 v) {
  return __builtin_bit_cast(typename VectorLanes<BITS>::Vector, v.words);
}

template <typename Vector>
V128 as_v128(Vector lanes) {
  return {__builtin_bit_cast(V128::Words, lanes)};
}

}  // namespace detail

// a AND NOT b.
inline V128 and_not(V128 a, V128 b) { return a & ~b; }

// The same word in every lane.
template <std::size_t BITS>
V128 splat(LaneWord<BITS> word) {
  return detail::as_v128(detail::as_lanes<BITS>(V128{}) + word);
}

template <std::size_t BITS>
LaneWord<BITS> get_lane(V128 v, std::size_t lane) {
  return detail::as_lanes<BITS>(v)[lane];
}

// Logical shifts within each lane, by a count below BITS.
template <std::size_t BITS>
V128 shift_left(V128 v, int count) {
  return detail::as_v128(detail::as_lanes<BITS>(v) << count);
}
template <std::size_t BITS>
V128 shift_right(V128 v, int count) {
  return detail::as_v128(detail::as_lanes<BITS>(v) >> count);
}

// Integer sums, modulo 2^BITS in each lane.
template <std::size_t BITS>
V128 add_lanes(V128 a, V128 b) {
  return detail::as_v128(detail::as_lanes<BITS>(a) + detail::as_lanes<BITS>(b));
}

// All ones in the lanes where a and b are equal, zero in the others.
template <std::size_t BITS>
V128 equal_mask(V128 a, V128 b) {
  return detail::as_v128(detail::as_lanes<BITS>(a) == detail::as_lanes<BITS>(b));
}

// All ones in the lanes of v that have every bit of the same lane of `bits`, zero in the others.
template <std::size_t BITS>
V128 bit_mask(V128 v, V128 bits) {
  return equal_mask<BITS>(v & bits, bits);
}

inline bool all_zero(V128 v);
inline bool operator==(V128 a, V128 b) { return all_zero(a ^ b); }

// Bit i of the result is the top bit of byte i.
inline std::uint16_t byte_top_bits(V128 v);

// Shifts of the whole 128-bit number by BYTES bytes (1 to 15); left is towards higher addresses.
template <int BYTES>
V128 shift_bytes_left(V128 v);
template <int BYTES>
V128 shift_bytes_right(V128 v);

// Bytes BYTES to BYTES + 15 of the 32 bytes (low, high), for BYTES from 0 to 15.
template <int BYTES>
V128 extract_bytes(V128 low, V128 high);

// Exchanges the two 64-bit words.
inline V128 swap_words(V128 v);

// (a0 b0 a1 b1 ...), from the lanes of the low halves or of the high halves of a and b.
template <std::size_t BITS>
V128 interleave_low(V128 a, V128 b);
template <std::size_t BITS>
V128 interleave_high(V128 a, V128 b);

// (a0 a2 ... b0 b2 ...) and (a1 a3 ... b1 b3 ...): these undo the interleaving.
template <std::size_t BITS>
V128 even_lanes(V128 a, V128 b);
template <std::size_t BITS>
V128 odd_lanes(V128 a, V128 b);

// Byte i of the result is table[indices[i]] for an index below 16, and zero for an index of 128 or more. The
// processors disagree on the indices between, so none may be passed.
inline V128 lookup_bytes(V128 table, V128 indices);

// The two nibbles of every byte, ready to be indices.
inline V128 low_nibbles(V128 v) { return v & splat<8>(0x0F); }
inline V128 high_nibbles(V128 v) { return shift_right<8>(v, 4); }

// Carry-less products of two 64-bit words: a.low by b.low, a.high by b.high, and a.low by b.high.
inline V128 clmul_low(V128 a, V128 b);
inline V128 clmul_high(V128 a, V128 b);
inline V128 clmul_low_high(V128 a, V128 b);

// Sixteen products of bytes in GF(2)[x] / (x^8 + x^4 + x^3 + x + 1).
inline V128 gf256_multiply(V128 a, V128 b);

}  // namespace zorvek

#if defined(__aarch64__)
#include "platform/vector_arm.h"
#elif defined(__x86_64__)
#include "platform/vector_x86.h"
#else
#error "Zorvek runs on AArch64 and x86-64"
#endif
