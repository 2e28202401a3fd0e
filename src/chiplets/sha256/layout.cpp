/*
 * Allocates the columns of the SHA-256 chiplet in one fixed order, so that the circuit and a
 * kernel built separately agree on the indices without passing a layout between them.
 */
#include "chiplets/sha256/layout.h"

namespace zorvek {

Sha256Layout Sha256Layout::declare(CircuitBuilder& circuit, std::size_t rounds_per_row) {
  const auto bits_and_words = [&](std::size_t count) {
    const Packed bits = circuit.packed(count);
    return Sha256Words{bits, circuit.words(bits)};
  };
  // Braced initializers run from left to right, so the order of these fields sets the order in
  // which columns are allocated.
  return {.rounds_per_row = rounds_per_row,
          .in = bits_and_words(SHA256_STATE_WORDS),
          .msg = bits_and_words(SHA256_BLOCK_WORDS),
          .out = circuit.columns(SHA256_STATE_WORDS, ColumnType::B32),
          .new_a = bits_and_words(rounds_per_row),
          .new_e = bits_and_words(rounds_per_row),
          .sched = bits_and_words(rounds_per_row),
          .ch = circuit.packed(rounds_per_row),
          .maj = circuit.packed(rounds_per_row),
          .carry = circuit.packed(SHA256_ADDITIONS * rounds_per_row),
          .round_k = bits_and_words(rounds_per_row),
          .row_is_first = circuit.column(ColumnType::Bit),
          .row_before_last = circuit.column(ColumnType::Bit),
          .row_is_last = circuit.column(ColumnType::Bit)};
}

Sha256Layout Sha256Layout::of(std::size_t rounds_per_row) {
  // This builder is discarded; only the numbering that declare draws from it is kept.
  CircuitBuilder columns_only = CircuitBuilder::create({}, 1).value();
  return declare(columns_only, rounds_per_row);
}

}  // namespace zorvek
