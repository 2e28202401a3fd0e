/*
 * Numbers the columns by taking them one after another from a single counter, so the order of the
 * statements is the layout. `declare_columns` and `ntt_pinned_columns` rely on it.
 */
#include "chiplets/ntt/layout.h"

namespace zorvek {

NttLayout::NttLayout(std::uint32_t q, std::size_t register_count) : modulus(q) {
  const std::size_t n = modulus.coef_bits;
  ColumnCounter columns;
  for (ColRange* run : {&coef_a_bits, &coef_b_bits, &mul_x_bits, &mul_y_bits, &addend_bits, &sum_bits}) {
    *run = columns.take(n);
  }
  sum_add = ModAddBits::allocate(columns, n);
  diff_bits = columns.take(n);
  diff_add = ModAddBits::allocate(columns, n);
  // One borrow passes between each two neighbouring bits, hence n - 1 for n bits.
  diff_bound_bits = columns.take(n - 1);
  mul_unit = MulUnitLayout::allocate(columns, modulus);
  // The padding must end on a multiple of 32, as `packed_words` divides `coef_a` by 32.
  padding_bits = columns.take_padding();

  columns.take_each(coef_a, coef_b, coef_out, coef_out2, twiddle);
  registers = columns.take(register_count);
  columns.take_each(poly_a, poly_b, poly_out, pos_a, pos_b);
  columns.take_each(inverse, mac, subtract, scale_zero, emit_a, emit_b, emit_out, emit_out2, copy_b, reg_enable);
  reg_write = columns.take(register_count);
  reg_read = columns.take(register_count);
}

}  // namespace zorvek
