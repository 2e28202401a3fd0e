/*
 * Serves the integer chiplet in two forms from one constraint text: `definition` runs all of its
 * roots into a circuit, and `kernel` binds the bitwise rules for evaluation over rows. Both must
 * number the columns and the roots alike.
 */
#include "chiplets/int_arith/int_arith.h"

#include <utility>

#include "chiplets/int_arith/constraints.h"
#include "chiplets/row_kernel.h"
#include "program/circuit_builder.h"

namespace zorvek {

using IntArithKernel = RowKernel<IntArithText>;

Result<ChipletDef> ArithmeticChiplet::definition(const IntArithmeticLayout& layout) {
  const IntArithColumns& columns = layout.columns;
  CircuitBuilder circuit = ZORVEK_TRY(CircuitBuilder::create("ArithmeticChiplet", layout.num_rows));
  circuit.words(circuit.packed(4, columns.word_type()));
  circuit.column(ColumnType::B32);
  circuit.columns(1 + INT_OP_COUNT, ColumnType::Bit);

  circuit.pin(columns.active(), CadenceShape{.values = {TowerB256::one()}, .stride = 1, .count = layout.op_count});
  circuit.add_bus(int_arith_service().bus_id, ZORVEK_TRY(layout.bus_endpoint()));
  TreeAlgebra tree(circuit);
  IntArithText{columns}.all_constraints(tree);
  return compile_chiplet_def(ZORVEK_TRY(std::move(circuit).build()));
}

std::unique_ptr<InlineKernel> ArithmeticChiplet::kernel(std::size_t bit_width, const KernelBinding& binding) {
  // `constraints` emits only the 7n middle roots, so `before` and `after` count those around them:
  // at 32 bits, 224 roots sit between 27 and 1, which makes 252.
  return bind_kernel<IntArithKernel>(binding, IntArithText{{bit_width}},
                                     {.before = IntArithText::LEADING_ROOTS, .after = IntArithText::TRAILING_ROOTS});
}

}  // namespace zorvek
