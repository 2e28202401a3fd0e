// The columns of the SHA-256 chiplet. A row holds r rounds, so a block takes 64 / r rows, and row k of a block holds
// the rounds t = k r + j for j < r. A word is a `B32` cell whose tower coordinates are the word's bits.
#pragma once

#include <cstddef>

#include "program/circuit_builder.h"

namespace zorvek {

inline constexpr std::size_t SHA256_WORD_BITS = 32;
inline constexpr std::size_t SHA256_ROUNDS = 64;
inline constexpr std::size_t SHA256_STATE_WORDS = 8;
inline constexpr std::size_t SHA256_BLOCK_WORDS = 16;
inline constexpr std::size_t SHA256_ADDITIONS = 10;  // in a round: seven for the state and three for the schedule

// A word that is read both ways: the virtual column of its bit 0, and that of the whole word.
struct Sha256Word {
  std::size_t bits = 0;
  std::size_t whole = 0;
};

struct Sha256Words {
  Packed bits;
  ColRange words;

  Sha256Word operator[](std::size_t i) const { return {bits.bits(i).start, words.at(i)}; }
};

// In the order of the physical columns, and of the virtual ones.
struct Sha256Layout {
  std::size_t rounds_per_row = 0;

  Sha256Words in;     // a .. h at the start of the row
  Sha256Words msg;    // W[k r] .. W[k r + 15]
  ColRange out;       // a .. h after round 63, on every row of the block
  Sha256Words new_a;  // from here on, one word for each round of the row
  Sha256Words new_e;
  Sha256Words sched;  // W[t + 16], even where that is past W[63]
  Packed ch;
  Packed maj;
  Packed carry;         // ten words a round: bit i is the carry out of bit i of an addition
  Sha256Words round_k;  // pinned, as are the three selectors
  std::size_t row_is_first = 0;
  std::size_t row_before_last = 0;
  std::size_t row_is_last = 0;

  // Adds the columns to an empty circuit.
  static Sha256Layout declare(CircuitBuilder& circuit, std::size_t rounds_per_row);
  static Sha256Layout of(std::size_t rounds_per_row);

  [[nodiscard]] std::size_t rows_per_block() const { return SHA256_ROUNDS / rounds_per_row; }

  // Working variable i (a = 0, ..., h = 7) after the row's first `rounds` rounds. Both halves of the state are shift
  // registers, fed by `new_a` and by `new_e`.
  [[nodiscard]] Sha256Word variable(std::size_t i, std::size_t rounds) const {
    const std::size_t age = i % 4;
    if (age >= rounds) return in[i - rounds];
    return (i < 4 ? new_a : new_e)[rounds - 1 - age];
  }

  // W[k r + i], for i < 16 + r.
  [[nodiscard]] Sha256Word schedule(std::size_t i) const {
    return i < SHA256_BLOCK_WORDS ? msg[i] : sched[i - SHA256_BLOCK_WORDS];
  }
};

}  // namespace zorvek
