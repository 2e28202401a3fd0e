/*
 * Builds the definition of the NTT chiplet from a wiring schedule. The columns are declared first,
 * in the order in which the layout numbers them; then the fixed columns are pinned, the bus
 * endpoints added and the constraints emitted into the same circuit, which is compiled last. The
 * overload with a product count makes a schedule of at most one step and hands it to the other.
 */
#include "chiplets/ntt/chiplet.h"

#include <bit>
#include <utility>

#include "chiplets/ntt/constraints.h"
#include "chiplets/ntt/fixed_columns.h"

namespace zorvek {
namespace {

// The counts and their order must agree with the `NttLayout` constructor, which numbers the same
// columns: five words come before the registers, and each register adds a write bit and a read
// bit.
void declare_columns(CircuitBuilder& circuit, const NttLayout& layout) {
  circuit.packed(layout.packed_words());
  circuit.columns(5 + layout.registers.len, ColumnType::B32);
  circuit.columns(5, ColumnType::B16);
  circuit.columns(10 + 2 * layout.registers.len, ColumnType::Bit);
}

void declare_endpoints(CircuitBuilder& circuit, const NttLayout& layout) {
  add_coef_endpoint(circuit, layout.poly_a, layout.pos_a, layout.coef_a, layout.emit_a);
  add_coef_endpoint(circuit, layout.poly_b, layout.pos_b, layout.coef_b, layout.emit_b);
  add_coef_endpoint(circuit, layout.poly_out, layout.pos_a, layout.coef_out, layout.emit_out);
  add_coef_endpoint(circuit, layout.poly_out, layout.pos_b, layout.coef_out2, layout.emit_out2);
}

}  // namespace

Result<NttChiplet> NttChiplet::create(const WiringSchedule& schedule) {
  // An empty schedule still gets one row, as `bit_ceil(0)` is 1; 896 rows become 1024.
  const std::uint64_t num_rows = std::bit_ceil(schedule_rows(schedule));
  const NttText text(schedule.params.q, register_count(schedule));
  CircuitBuilder circuit = ZORVEK_TRY(CircuitBuilder::create("NttChiplet", num_rows));
  declare_columns(circuit, text);
  for (auto& [shape, column] : ntt_fixed_columns(schedule, text)) circuit.pin(column, std::move(shape));
  declare_endpoints(circuit, text);
  TreeAlgebra tree(circuit);
  text.constraints(tree);
  CircuitDeclaration declaration = ZORVEK_TRY(std::move(circuit).build());
  ChipletDef definition = ZORVEK_TRY(compile_chiplet_def(std::move(declaration)));
  return NttChiplet{std::move(definition), text, num_rows};
}

Result<NttChiplet> NttChiplet::create(const NttParams& params, std::size_t product_count) {
  LabelCounter labels;
  std::vector<WiringStep> steps;
  if (product_count > 0) {
    // One term with an even sign, so each product is added to an accumulator of zero.
    MacSpec spec{.signs = {0}};
    spec.a = single_term_rows(ZORVEK_TRY(labels.take(product_count)));
    spec.b = ZORVEK_TRY(labels.take(1));
    spec.outputs = ZORVEK_TRY(labels.take(product_count));
    steps.emplace_back(std::move(spec));
  }
  return create(ZORVEK_TRY(check_wiring_schedule(params, std::move(steps), labels)));
}

Result<ChipletDef> ntt_chiplet_definition(std::size_t product_count) {
  return ZORVEK_TRY(NttChiplet::create(ML_KEM_PARAMS, product_count)).definition;
}

}  // namespace zorvek
