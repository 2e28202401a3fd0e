/*
 * Binds the integer chiplet's bit-by-bit rules as a row kernel, telling the binding how many roots
 * lie before and after them.
 */
#include "chiplets/int_arith/chiplet.h"
#include "chiplets/int_arith/constraints.h"
#include "chiplets/row_kernel.h"

namespace zorvek {

std::unique_ptr<InlineKernel> int_arith_chiplet_kernel(const KernelBinding& binding, std::size_t bit_width) {
  return bind_kernel<RowKernel<IntArithText>>(
      binding, IntArithText{{bit_width}},
      {.before = IntArithText::LEADING_ROOTS, .after = IntArithText::TRAILING_ROOTS});
}

}  // namespace zorvek
