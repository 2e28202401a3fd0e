// AES-128 encryption (FIPS 197) on the processor's round instructions. A block is a vector of its 16 bytes.
#pragma once

#include <array>
#include <cstddef>

#include "platform/vector.h"

namespace zorvek {

// Round key 0 is the key itself.
using AesRoundKeys = std::array<V128, 11>;

// ShiftRows and SubBytes, then the key.
inline V128 aes_last_round(V128 state, V128 key) {
#if defined(__aarch64__)
  return detail::as_v128(vaeseq_u8(detail::native(state), vdupq_n_u8(0))) ^ key;
#else
  return detail::as_v128(_mm_aesenclast_si128(detail::native(state), detail::native(key)));
#endif
}

// Writes the schedule in place, so that the caller owns (and wipes) the only copy.
inline void aes128_expand_key(V128 key, AesRoundKeys& keys) {
  // With RotWord of the last word in all four columns ShiftRows moves nothing, and the last round is SubWord.
  const V128 rotated_last_word = splat<32>(0x0C0F0E0D);
  std::uint32_t round_constant = 1;
  keys[0] = key;
  for (std::size_t round = 1; round < keys.size(); ++round) {
    const V128 substituted = aes_last_round(lookup_bytes(key, rotated_last_word), splat<32>(round_constant));
    key ^= shift_bytes_left<4>(key);
    key ^= shift_bytes_left<8>(key) ^ substituted;
    keys[round] = key;
    round_constant = (round_constant << 1) ^ ((round_constant >> 7) * 0x11B);
  }
}

// Encrypts N blocks side by side; about eight keep the processor's pipeline full. ARM's round instruction adds its key
// first and x86's adds it last, so the two walk the same schedule one step apart.
template <std::size_t N>
[[gnu::always_inline]] inline void aes128_encrypt(const AesRoundKeys& keys, std::array<V128, N>& blocks) {
  using detail::as_v128;
  using detail::native;
  const auto each = [&](auto step) {
#pragma GCC unroll 16
    for (V128& block : blocks) block = step(block);
  };
#if defined(__aarch64__)
#pragma GCC unroll 9
  for (std::size_t round = 0; round < 9; ++round) {
    each([&](V128 block) { return as_v128(vaesmcq_u8(vaeseq_u8(native(block), native(keys[round])))); });
  }
  each([&](V128 block) { return as_v128(vaeseq_u8(native(block), native(keys[9]))) ^ keys[10]; });
#else
  each([&](V128 block) { return block ^ keys[0]; });
#pragma GCC unroll 9
  for (std::size_t round = 1; round < 10; ++round) {
    each([&](V128 block) { return as_v128(_mm_aesenc_si128(native(block), native(keys[round]))); });
  }
  each([&](V128 block) { return aes_last_round(block, keys[10]); });
#endif
}

}  // namespace zorvek
