// The vector primitives on x86-64 (SSE4.1, PCLMUL). Include platform/vector.h, which says what each one means.
#pragma once

#include <smmintrin.h>
#include <wmmintrin.h>

#include "platform/vector.h"

namespace zorvek {
namespace detail {

// Supplies the x86-64 bodies of the operations that vector.h declares without defining. Operands
// are cast to __m128i by native and results return through as_v128, with the bits unchanged. Where
// no single instruction does the job, the bodies combine others: even_lanes and odd_lanes clear
// the unwanted half of each lane before a saturating pack, and gf256_multiply works bit by bit
// with masks from top_bit_mask. No state is kept between calls.
inline __m128i native(V128 v) { return __builtin_bit_cast(__m128i, v.words); }

// SELECTOR holds four 2-bit lane numbers, lowest first: the first two pick from a, the last two
// from b. The float casts only change the type, and the shuffle moves bits without arithmetic.
template <int SELECTOR>
V128 shuffle_32(V128 a, V128 b) {
  return as_v128(_mm_shuffle_ps(_mm_castsi128_ps(native(a)), _mm_castsi128_ps(native(b)), SELECTOR));
}

// All ones in the bytes whose top bit is set.
inline V128 top_bit_mask(V128 v) { return as_v128(_mm_cmpgt_epi8(_mm_setzero_si128(), native(v))); }

}  // namespace detail

inline bool all_zero(V128 v) { return _mm_testz_si128(detail::native(v), detail::native(v)) != 0; }

inline std::uint16_t byte_top_bits(V128 v) { return static_cast<std::uint16_t>(_mm_movemask_epi8(detail::native(v))); }

template <int BYTES>
V128 shift_bytes_left(V128 v) {
  return detail::as_v128(_mm_slli_si128(detail::native(v), BYTES));
}

template <int BYTES>
V128 shift_bytes_right(V128 v) {
  return detail::as_v128(_mm_srli_si128(detail::native(v), BYTES));
}

template <int BYTES>
V128 extract_bytes(V128 low, V128 high) {
  // The intrinsic takes the upper 16 bytes first, hence high before low.
  return detail::as_v128(_mm_alignr_epi8(detail::native(high), detail::native(low), BYTES));
}

// 0x4E selects 32-bit lanes 2, 3, 0, 1.
inline V128 swap_words(V128 v) { return detail::as_v128(_mm_shuffle_epi32(detail::native(v), 0x4E)); }

template <std::size_t BITS>
V128 interleave_low(V128 a, V128 b) {
  using namespace detail;
  if constexpr (BITS == 8) return as_v128(_mm_unpacklo_epi8(native(a), native(b)));
  if constexpr (BITS == 16) return as_v128(_mm_unpacklo_epi16(native(a), native(b)));
  if constexpr (BITS == 32) return as_v128(_mm_unpacklo_epi32(native(a), native(b)));
  if constexpr (BITS == 64) return as_v128(_mm_unpacklo_epi64(native(a), native(b)));
}

template <std::size_t BITS>
V128 interleave_high(V128 a, V128 b) {
  using namespace detail;
  if constexpr (BITS == 8) return as_v128(_mm_unpackhi_epi8(native(a), native(b)));
  if constexpr (BITS == 16) return as_v128(_mm_unpackhi_epi16(native(a), native(b)));
  if constexpr (BITS == 32) return as_v128(_mm_unpackhi_epi32(native(a), native(b)));
  if constexpr (BITS == 64) return as_v128(_mm_unpackhi_epi64(native(a), native(b)));
}

template <std::size_t BITS>
V128 even_lanes(V128 a, V128 b) {
  using namespace detail;
  // The pack reads signed 16-bit lanes and saturates to 0..255, so the high byte must be cleared
  // first: 0x1234 would otherwise become 0xFF instead of 0x34.
  if constexpr (BITS == 8) return as_v128(_mm_packus_epi16(native(a & splat<16>(0xFF)), native(b & splat<16>(0xFF))));
  if constexpr (BITS == 16) {
    return as_v128(_mm_packus_epi32(native(a & splat<32>(0xFFFF)), native(b & splat<32>(0xFFFF))));
  }
  // 0x88 reads as lanes 0 and 2 of a, then 0 and 2 of b.
  if constexpr (BITS == 32) return shuffle_32<0x88>(a, b);
  if constexpr (BITS == 64) return interleave_low<64>(a, b);
}

template <std::size_t BITS>
V128 odd_lanes(V128 a, V128 b) {
  using namespace detail;
  if constexpr (BITS == 8) {
    // The logical shift leaves at most 0xFF in a lane, so the pack cannot saturate.
    return as_v128(_mm_packus_epi16(native(shift_right<16>(a, 8)), native(shift_right<16>(b, 8))));
  }
  if constexpr (BITS == 16) {
    return as_v128(_mm_packus_epi32(native(shift_right<32>(a, 16)), native(shift_right<32>(b, 16))));
  }
  if constexpr (BITS == 32) return shuffle_32<0xDD>(a, b);
  if constexpr (BITS == 64) return interleave_high<64>(a, b);
}

// For an index from 16 to 127 this instruction uses the low four bits, so 0x13 reads table[3],
// where the AArch64 one gives zero.
inline V128 lookup_bytes(V128 table, V128 indices) {
  return detail::as_v128(_mm_shuffle_epi8(detail::native(table), detail::native(indices)));
}

inline V128 clmul_low(V128 a, V128 b) {
  return detail::as_v128(_mm_clmulepi64_si128(detail::native(a), detail::native(b), 0x00));
}

inline V128 clmul_high(V128 a, V128 b) {
  return detail::as_v128(_mm_clmulepi64_si128(detail::native(a), detail::native(b), 0x11));
}

inline V128 clmul_low_high(V128 a, V128 b) {
  // Bit 0 of the selector picks the word of a and bit 4 the word of b, so 0x10 means a.low by
  // b.high.
  return detail::as_v128(_mm_clmulepi64_si128(detail::native(a), detail::native(b), 0x10));
}

// There is no carry-less multiply of bytes, so this is Horner's rule over the bits of b, highest first.
[[gnu::always_inline]] inline V128 gf256_multiply(V128 a, V128 b) {
  // Bit 7 of b starts the sum; the seven rounds below bring in bits 6 to 0.
  V128 product = a & detail::top_bit_mask(b);
#pragma GCC unroll 7
  for (int bit = 6; bit >= 0; --bit) {
    // Doubling moves the next lower bit of b to the top, where top_bit_mask can test it.
    b = add_lanes<8>(b, b);
    // Must be taken before product is doubled, which drops the top bit. That bit becomes x^8,
    // which reduces to 0x1B: for 0x80 by 0x02, product is 0x80 after bit 1, and the last round
    // turns it into 0x1B.
    const V128 overflow = detail::top_bit_mask(product) & splat<8>(0x1B);
    product = add_lanes<8>(product, product) ^ (a & detail::top_bit_mask(b)) ^ overflow;
  }
  return product;
}

}  // namespace zorvek
