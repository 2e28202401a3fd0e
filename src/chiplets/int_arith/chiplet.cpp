/*
 * Turns a checked layout into the integer chiplet's definition, with the constraint text writing
 * its roots into the circuit builder.
 */
#include "chiplets/int_arith/chiplet.h"

#include <utility>

#include "chiplets/int_arith/constraints.h"
#include "program/circuit_builder.h"

namespace zorvek {

Result<ChipletDef> int_arith_chiplet_definition(std::size_t bit_width, std::uint64_t num_rows, std::uint64_t op_count) {
  const IntArithmeticLayout layout = ZORVEK_TRY(IntArithmeticLayout::compute(bit_width, num_rows, op_count));
  const IntArithColumns& columns = layout.columns;
  CircuitBuilder circuit = ZORVEK_TRY(CircuitBuilder::create("ArithmeticChiplet", layout.num_rows));
  // These calls must follow the order of `IntArithColumns`: for n = 32 the bits are columns 0 to
  // 127, the words 128 to 131, the opcode 132, `active` 133 and the selectors 134 to 139.
  circuit.words(circuit.packed(4, columns.word_type()));
  circuit.column(ColumnType::B32);
  circuit.columns(1 + INT_OP_COUNT, ColumnType::Bit);

  circuit.pin(columns.active(), CadenceShape{.values = {TowerB256::one()}, .stride = 1, .count = layout.op_count});
  circuit.add_bus(int_arith_service().bus_id, ZORVEK_TRY(layout.bus_endpoint()));
  TreeAlgebra tree(circuit);
  IntArithText{columns}.all_constraints(tree);
  return compile_chiplet_def(ZORVEK_TRY(std::move(circuit).build()));
}

}  // namespace zorvek
