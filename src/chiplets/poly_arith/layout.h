// The virtual columns of the polynomial-arithmetic chiplet, in their order. A row multiplies the pair (a0, a1) by the
// pair (b0, b1) modulo X^2 - gamma and adds the product to an accumulator; modulo q,
//
//   acc0_out = acc0_in + a0 * b0 + (a1 * b1) * gamma,      acc1_out = acc1_in + a0 * b1 + a1 * b0.
//
// Row (k, t, o), o running fastest, takes pair k of term t into output o.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "chiplets/pqc/gadget_layout.h"

namespace zorvek {

struct ModAddLayout {
  ColRange result_bits;
  ModAddBits bits;
};

struct PolyArithLayout {
  PolyArithLayout(std::uint32_t q, std::size_t output_count, bool with_copies);

  Modulus modulus;
  bool has_copies;

  // Bits of the packed words.
  ColRange a0_bits, a1_bits, b0_bits, b1_bits, acc0_in_bits, acc1_in_bits, gamma_bits;
  std::array<MulUnitLayout, 5> products;  // a0 b0, a1 b1, (a1 b1) gamma, a0 b1, a1 b0
  std::array<ModAddLayout, 4> mod_adds;   // the two sums of acc0_out, from left to right, then those of acc1_out
  ColRange padding_bits;

  // B32 words. Only `gamma` is fixed.
  std::size_t a0, a1, b0, b1, acc0_in, acc1_in, acc0_out, acc1_out, gamma;
  ColRange reg0, reg1;  // by output: the pair that its last row left

  // Fixed B16 words.
  std::size_t m_label, term_label, seed_label, output_label, pos_even, pos_odd;

  // Fixed bits.
  std::size_t active;
  std::size_t first_output;     // o = 0
  std::size_t first_term;       // t = 0, and there are seeds
  std::size_t last_term;        // t is the last term
  std::size_t not_last_output;  // the next row has the same k and t
  std::size_t transition;       // the next row is active too
  ColRange out_sel;             // by output: the row is of that output
  ColRange acc_sel;             // the same, where t > 0

  // Only with copies: a fixed B16 word and a fixed bit.
  std::size_t copy_label = 0, copy_sel = 0;

  // Each word with the bits that hold the same integer.
  [[nodiscard]] std::array<std::pair<ColRange, std::size_t>, 9> packed_values() const {
    return {{{a0_bits, a0},
             {a1_bits, a1},
             {b0_bits, b0},
             {b1_bits, b1},
             {acc0_in_bits, acc0_in},
             {acc1_in_bits, acc1_in},
             {gamma_bits, gamma},
             {mod_adds[1].result_bits, acc0_out},
             {mod_adds[3].result_bits, acc1_out}}};
  }

  [[nodiscard]] std::size_t output_count() const { return reg0.len; }
  [[nodiscard]] std::size_t packed_words() const { return a0 / 32; }
};

}  // namespace zorvek
