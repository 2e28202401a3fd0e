// The vector primitives on AArch64 (NEON, PMULL). Include platform/vector.h, which says what each one means.
#pragma once

#include <arm_neon.h>

#include "platform/vector.h"

namespace zorvek {
namespace detail {

// Supplies the AArch64 bodies of the operations that vector.h declares without defining. Operands
// go through native to the register type an intrinsic expects, and results return through as_v128;
// both casts leave the bits unchanged. The operations also build on one another: extract_bytes
// carries the byte shifts and swap_words, interleaving serves byte_top_bits, and gf256_multiply
// combines the lane splits with lookup_bytes. No state is kept between calls.
template <typename Native = uint8x16_t>
Native native(V128 v) {
  return __builtin_bit_cast(Native, v.words);
}

}  // namespace detail

inline bool all_zero(V128 v) {
  // The pairwise maximum leaves max(lane 0, lane 1) and max(lane 2, lane 3) in the low 64 bits, so
  // that one word is zero exactly when all four lanes are.
  const auto lanes = detail::native<uint32x4_t>(v);
  return vgetq_lane_u64(vreinterpretq_u64_u32(vpmaxq_u32(lanes, lanes)), 0) == 0;
}

inline std::uint16_t byte_top_bits(V128 v) {
  // Each byte with its top bit set becomes a single bit: 1 for byte 0 up to 0x80 for byte 7, and
  // the same again for bytes 8 to 15.
  const V128 weighted = bit_mask<8>(v, splat<8>(0x80)) & splat<64>(0x8040201008040201);
  // Lane i pairs byte i with byte i + 8 as its high half. All the bits differ, so the sum never
  // carries: byte 9 alone gives 0x02 in the high half of lane 1, hence 0x0200, which is bit 9.
  return vaddvq_u16(detail::native<uint16x8_t>(interleave_low<8>(weighted, swap_words(weighted))));
}

template <int BYTES>
V128 extract_bytes(V128 low, V128 high) {
  return detail::as_v128(vextq_u8(detail::native(low), detail::native(high), BYTES));
}

template <int BYTES>
V128 shift_bytes_left(V128 v) {
  // For BYTES = 1 this takes the last zero byte and then bytes 0 to 14 of v. A count of 0 would
  // ask for offset 16, which the intrinsic does not accept.
  return extract_bytes<16 - BYTES>(V128{}, v);
}

template <int BYTES>
V128 shift_bytes_right(V128 v) {
  return extract_bytes<BYTES>(v, V128{});
}

inline V128 swap_words(V128 v) { return extract_bytes<8>(v, v); }

template <std::size_t BITS>
V128 interleave_low(V128 a, V128 b) {
  using namespace detail;
  if constexpr (BITS == 8) return as_v128(vzip1q_u8(native(a), native(b)));
  if constexpr (BITS == 16) return as_v128(vzip1q_u16(native<uint16x8_t>(a), native<uint16x8_t>(b)));
  if constexpr (BITS == 32) return as_v128(vzip1q_u32(native<uint32x4_t>(a), native<uint32x4_t>(b)));
  if constexpr (BITS == 64) return as_v128(vzip1q_u64(native<uint64x2_t>(a), native<uint64x2_t>(b)));
}

template <std::size_t BITS>
V128 interleave_high(V128 a, V128 b) {
  using namespace detail;
  if constexpr (BITS == 8) return as_v128(vzip2q_u8(native(a), native(b)));
  if constexpr (BITS == 16) return as_v128(vzip2q_u16(native<uint16x8_t>(a), native<uint16x8_t>(b)));
  if constexpr (BITS == 32) return as_v128(vzip2q_u32(native<uint32x4_t>(a), native<uint32x4_t>(b)));
  if constexpr (BITS == 64) return as_v128(vzip2q_u64(native<uint64x2_t>(a), native<uint64x2_t>(b)));
}

template <std::size_t BITS>
V128 even_lanes(V128 a, V128 b) {
  using namespace detail;
  if constexpr (BITS == 8) return as_v128(vuzp1q_u8(native(a), native(b)));
  if constexpr (BITS == 16) return as_v128(vuzp1q_u16(native<uint16x8_t>(a), native<uint16x8_t>(b)));
  if constexpr (BITS == 32) return as_v128(vuzp1q_u32(native<uint32x4_t>(a), native<uint32x4_t>(b)));
  // With two lanes a vector, the even ones are just the low halves.
  if constexpr (BITS == 64) return interleave_low<64>(a, b);
}

template <std::size_t BITS>
V128 odd_lanes(V128 a, V128 b) {
  using namespace detail;
  if constexpr (BITS == 8) return as_v128(vuzp2q_u8(native(a), native(b)));
  if constexpr (BITS == 16) return as_v128(vuzp2q_u16(native<uint16x8_t>(a), native<uint16x8_t>(b)));
  if constexpr (BITS == 32) return as_v128(vuzp2q_u32(native<uint32x4_t>(a), native<uint32x4_t>(b)));
  if constexpr (BITS == 64) return interleave_high<64>(a, b);
}

inline V128 lookup_bytes(V128 table, V128 indices) {
  return detail::as_v128(vqtbl1q_u8(detail::native(table), detail::native(indices)));
}

inline V128 clmul_low(V128 a, V128 b) {
  using namespace detail;
  const poly128_t product =
      vmull_p64(vgetq_lane_p64(native<poly64x2_t>(a), 0), vgetq_lane_p64(native<poly64x2_t>(b), 0));
  return as_v128(vreinterpretq_u64_p128(product));
}

inline V128 clmul_high(V128 a, V128 b) {
  using namespace detail;
  return as_v128(vreinterpretq_u64_p128(vmull_high_p64(native<poly64x2_t>(a), native<poly64x2_t>(b))));
}

// Swapping a brings its low word to the high half, where clmul_high multiplies it by b.high.
inline V128 clmul_low_high(V128 a, V128 b) { return clmul_high(swap_words(a), b); }

// The high byte of each 15-bit product is reduced through two tables: h x^8 and h x^12 for every nibble h.
inline V128 gf256_multiply(V128 a, V128 b) {
  using namespace detail;
  constexpr V128 TIMES_X8 = V128::from_words(0x415A776C2D361B00, 0x9982AFB4F5EEC3D8);
  constexpr V128 TIMES_X12 = V128::from_words(0x7CD7319AE64DAB00, 0x53F81EB5C962842F);
  const auto left = native<poly8x16_t>(a);
  const auto right = native<poly8x16_t>(b);
  const V128 first = as_v128(vmull_p8(vget_low_p8(left), vget_low_p8(right)));
  const V128 second = as_v128(vmull_high_p8(left, right));
  // Both indices taken from these bytes are below 16, as lookup_bytes requires.
  const V128 high = odd_lanes<8>(first, second);
  // For 0x80 by 0x02 the product is 0x0100: the low byte adds 0, and the high byte 1 stands for
  // x^8, which reduces to 0x1B.
  return even_lanes<8>(first, second) ^ lookup_bytes(TIMES_X8, low_nibbles(high)) ^
         lookup_bytes(TIMES_X12, high_nibbles(high));
}

}  // namespace zorvek
