// Pseudo-random columns. Row r of the column with nonce w is AES-128 of the counter block (r, w), two little-endian
// 64-bit words, cut to the width of the lane. Any row can be computed again at any time, so no such column is stored.
#pragma once

#include <cstdint>
#include <span>

#include "base/secret.h"
#include "platform/aes.h"

namespace zorvek {

class Aes128KeySchedule {
 public:
  // The key is the XOR of the two halves of the seed.
  explicit Aes128KeySchedule(const Seed& seed);

  // Rows first_row, first_row + 1, ... of a column. Lane is B32, B64 or B128.
  template <class Lane>
  void generate(std::uint64_t nonce, std::uint64_t first_row, std::span<Lane> out) const;

 private:
  Secret<AesRoundKeys> round_keys_;
};

}  // namespace zorvek
