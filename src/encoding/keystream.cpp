/*
 * Produces keystream words with AES-128 in counter mode, one block for each row. The block is the
 * row number and the nonce, so any row can be computed without those before it. A narrow lane
 * keeps only the leading bytes of its block.
 */
#include "encoding/keystream.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "base/bits.h"
#include "field/lane.h"

namespace zorvek {
namespace {

constexpr std::size_t INTERLEAVED_BLOCKS = 8;

template <std::size_t N, class Lane>
[[gnu::always_inline]] inline void encrypt_rows(const AesRoundKeys& keys, V128& counter, Lane* out) {
  std::array<V128, N> blocks;
#pragma GCC unroll 8
  for (V128& block : blocks) {
    block = counter;
    // The 64-bit lanes add separately, so a row count that wraps never carries into the nonce.
    counter = add_lanes<64>(counter, V128::from_words(1, 0));
  }
  aes128_encrypt(keys, blocks);
#pragma GCC unroll 8
  for (std::size_t i = 0; i < N; ++i) out[i] = load_unaligned<Lane>(&blocks[i]);
}

}  // namespace

Aes128KeySchedule::Aes128KeySchedule(const Seed& seed) {
  aes128_expand_key(V128::load(seed.data()) ^ V128::load(&seed[16]), round_keys_);
}

template <class Lane>
void Aes128KeySchedule::generate(std::uint64_t nonce, std::uint64_t first_row, std::span<Lane> out) const {
  V128 counter = V128::from_words(first_row, nonce);
  std::size_t done = 0;
  // The counter runs on between calls: 19 rows from row 5 take blocks 5 to 12 and 13 to 20, then
  // 21 to 23 singly.
  for (; done + INTERLEAVED_BLOCKS <= out.size(); done += INTERLEAVED_BLOCKS) {
    encrypt_rows<INTERLEAVED_BLOCKS>(round_keys_, counter, &out[done]);
  }
  for (; done < out.size(); ++done) encrypt_rows<1>(round_keys_, counter, &out[done]);
}

template void Aes128KeySchedule::generate(std::uint64_t, std::uint64_t, std::span<B32>) const;
template void Aes128KeySchedule::generate(std::uint64_t, std::uint64_t, std::span<B64>) const;
template void Aes128KeySchedule::generate(std::uint64_t, std::uint64_t, std::span<B128>) const;

}  // namespace zorvek
