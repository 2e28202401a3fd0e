/*
 * Numbers the columns from a single counter, in the order that `declare_columns` repeats: packed
 * bits, 32-bit words, 16-bit words, single bits.
 */
#include "chiplets/poly_arith/layout.h"

namespace zorvek {

PolyArithLayout::PolyArithLayout(std::uint32_t q, std::size_t output_count, bool with_copies)
    : modulus(q), has_copies(with_copies) {
  const std::size_t n = modulus.coef_bits;
  ColumnCounter columns;
  for (ColRange* run : {&a0_bits, &a1_bits, &b0_bits, &b1_bits, &acc0_in_bits, &acc1_in_bits, &gamma_bits}) {
    *run = columns.take(n);
  }
  for (MulUnitLayout& unit : products) unit = MulUnitLayout::allocate(columns, modulus);
  for (ModAddLayout& add : mod_adds) add = {.result_bits = columns.take(n), .bits = ModAddBits::allocate(columns, n)};
  // Fills up the last packed word, so that `a0` is a multiple of 32 and `packed_words` is exact.
  padding_bits = columns.take_padding();

  columns.take_each(a0, a1, b0, b1, acc0_in, acc1_in, acc0_out, acc1_out, gamma);
  reg0 = columns.take(output_count);
  reg1 = columns.take(output_count);
  columns.take_each(m_label, term_label, seed_label, output_label, pos_even, pos_odd);
  columns.take_each(active, first_output, first_term, last_term, not_last_output, transition);
  out_sel = columns.take(output_count);
  acc_sel = columns.take(output_count);
  // These come last, so that no other column moves when copies are added; the constraints, which
  // do not use them, hold for both layouts.
  if (has_copies) columns.take_each(copy_label, copy_sel);
}

}  // namespace zorvek
