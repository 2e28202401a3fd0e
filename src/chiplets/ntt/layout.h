// The virtual columns of the NTT chiplet, in their order. A row computes, modulo q,
//
//   remainder = x * y,   sum = a + t,   diff = a - t,
//
// on bits of packed B32 words; its fixed columns choose x, y and t, and what enters and leaves on the bus.
#pragma once

#include <cstddef>

#include "chiplets/pqc/gadget_layout.h"

namespace zorvek {

struct NttLayout {
  NttLayout(std::uint32_t q, std::size_t register_count);

  Modulus modulus;

  // Bits of the packed words.
  ColRange coef_a_bits;  // a: `coef_a`, or the accumulator on a multiply-accumulate row
  ColRange coef_b_bits;
  ColRange mul_x_bits;   // x: `twiddle`, or `coef_a` on a multiply-accumulate row
  ColRange mul_y_bits;   // y: b, or diff on an inverse row
  ColRange addend_bits;  // t: the remainder, or b on an inverse row
  ColRange sum_bits;
  ModAddBits sum_add;  // of a + t
  ColRange diff_bits;
  ModAddBits diff_add;       // of diff + t
  ColRange diff_bound_bits;  // the borrows of (q - 1) - diff
  MulUnitLayout mul_unit;
  ColRange padding_bits;

  // B32 words. Only `twiddle` is fixed.
  std::size_t coef_a, coef_b, coef_out, coef_out2, twiddle;
  ColRange registers;

  // Fixed B16 words.
  std::size_t poly_a, poly_b, poly_out, pos_a, pos_b;

  // Fixed bits.
  std::size_t inverse, mac, subtract, scale_zero, emit_a, emit_b, emit_out, emit_out2;
  std::size_t copy_b;      // the next row has the same b
  std::size_t reg_enable;  // the registers pass to the next row
  ColRange reg_write;      // by register: it takes `coef_out`
  ColRange reg_read;       // by register: it is the accumulator

  [[nodiscard]] std::size_t packed_words() const { return coef_a / 32; }
};

}  // namespace zorvek
