/*
 * Builds the chiplet's definition in a fixed order: the columns are declared first, since the
 * pinned schedule, the bus and the constraints all address them. The constraint text then runs
 * over a tree algebra on the same circuit, before `build` consumes it. A step that fails ends the
 * build with its error.
 */
#include "chiplets/modexp/chiplet.h"

#include <utility>
#include <vector>

#include "chiplets/modexp/constraints.h"
#include "chiplets/modexp/layout.h"

namespace zorvek {
namespace {

using namespace modexp;

// 1 on row j of `count` blocks from `first_block` on.
CadenceShape block_row(std::size_t j, std::size_t first_block, std::size_t count) {
  // The values cover one block and repeat `count` times. For `load_base`, j = 31 and first block
  // 15 give the single row 15 * 32 + 31 = 511.
  std::vector<TowerB256> values(BLOCK_ROWS, TowerB256::zero());
  values[j] = TowerB256::one();
  return {.values = std::move(values), .stride = BLOCK_ROWS, .count = count, .origin = first_block * BLOCK_ROWS};
}

void pin_schedule(CircuitBuilder& circuit, const ModexpColumns& c) {
  circuit.pin(c.first_row, LastRowShape{});  // the shape that is 1 on row 0 only
  circuit.pin(c.block_end, block_row(BLOCK_ROWS - 1, 0, BLOCKS));
  // Row 1023 is left out, as block 31 has no block to hand its result to.
  circuit.pin(c.handover, block_row(BLOCK_ROWS - 1, 0, BLOCKS - 1));
  circuit.pin(c.load_base, block_row(BLOCK_ROWS - 1, RESULT_BLOCK - 1, 1));
  circuit.pin(c.emit, SparseShape{{{.row = EMIT_ROW, .value = TowerB256::one()}}});
  for (std::size_t j = 0; j < BLOCK_ROWS; ++j) circuit.pin(c.pos.at(j), block_row(j, 0, BLOCKS));
}

Result<void> offer_result(CircuitBuilder& circuit, const ModexpColumns& c) {
  std::vector<std::size_t> limbs;
  // The order, modulus then base then result, has to match the slots of `modexp_service`.
  for (const ColRange& number : {c.modulus_limbs, c.base, c.result}) {
    for (std::size_t i = 0; i < LIMBS; ++i) limbs.push_back(number.at(i));
  }
  const Service service = modexp_service();
  circuit.add_bus(service.bus_id, ZORVEK_TRY(service.sources(limbs, EmitSide::Response, c.emit)));
  return {};
}

}  // namespace

Result<ChipletDef> modexp_chiplet_definition() {
  CircuitBuilder circuit = ZORVEK_TRY(CircuitBuilder::create("ModexpChiplet", ROWS));
  const ModexpColumns columns = declare_modexp_columns(circuit);
  pin_schedule(circuit, columns);
  ZORVEK_TRY(offer_result(circuit, columns));
  TreeAlgebra tree(circuit);
  ModexpText{}.constraints(tree);
  return compile_chiplet_def(ZORVEK_TRY(std::move(circuit).build()));
}

}  // namespace zorvek
