/*
 * Builds the definition of the polynomial-arithmetic chiplet from a product. The product is
 * checked first; then the columns are declared in layout order, the fixed ones pinned, the bus
 * endpoints added and the constraints emitted, before the circuit is compiled. The layout decides
 * whether the two columns for copies exist, and both the declarations and the endpoints follow it.
 */
#include "chiplets/poly_arith/chiplet.h"

#include <bit>
#include <utility>

#include "chiplets/poly_arith/constraints.h"
#include "chiplets/poly_arith/fixed_columns.h"
#include "chiplets/pqc/ntt_params.h"

namespace zorvek {
namespace {

// Must agree with the counter in the `PolyArithLayout` constructor. Two outputs give 9 + 4 = 13
// words of 32 bits, 6 of 16 bits and 10 bits, the copy columns aside.
void declare_columns(CircuitBuilder& circuit, const PolyArithLayout& layout) {
  circuit.packed(layout.packed_words());
  circuit.columns(9 + 2 * layout.output_count(), ColumnType::B32);
  circuit.columns(6, ColumnType::B16);
  circuit.columns(6 + 2 * layout.output_count(), ColumnType::Bit);
  if (layout.has_copies) {
    circuit.column(ColumnType::B16);
    circuit.column(ColumnType::Bit);
  }
}

void declare_endpoints(CircuitBuilder& circuit, const PolyArithLayout& layout) {
  // Both coefficients of a pair share label and selector, and differ in position.
  const auto emit_pair = [&](std::size_t label, std::size_t even, std::size_t odd, std::size_t selector) {
    add_coef_endpoint(circuit, label, layout.pos_even, even, selector);
    add_coef_endpoint(circuit, label, layout.pos_odd, odd, selector);
  };
  emit_pair(layout.m_label, layout.a0, layout.a1, layout.active);
  // A term's pair is met once, on the row of the first output; the copy constraint carries it to
  // the other outputs.
  emit_pair(layout.term_label, layout.b0, layout.b1, layout.first_output);
  emit_pair(layout.seed_label, layout.acc0_in, layout.acc1_in, layout.first_term);
  emit_pair(layout.output_label, layout.acc0_out, layout.acc1_out, layout.last_term);
  // The same cells b0 and b1 appear again under a second label, so a copy needs no arithmetic.
  if (layout.has_copies) emit_pair(layout.copy_label, layout.b0, layout.b1, layout.copy_sel);
}

}  // namespace

Result<PolyArithChiplet> PolyArithChiplet::create(const ProductSpec& spec) {
  // Must come first: the code below indexes `m`, the seeds and the copies by output and term
  // without looking at their sizes.
  ZORVEK_TRY(check_product_spec(spec));
  // For example, 3 terms and 2 outputs take 128 * 6 = 768 rows, rounded up to 1024.
  const std::uint64_t num_rows = std::bit_ceil(POLY_PAIRS * spec.terms.size() * spec.outputs.size());
  const PolyArithText text(ML_KEM_PARAMS.q, spec.outputs.size(), spec.copies.has_value());
  CircuitBuilder circuit = ZORVEK_TRY(CircuitBuilder::create("PolyArithChiplet", num_rows));
  declare_columns(circuit, text);
  for (auto& [shape, column] : poly_arith_fixed_columns(spec, text, gamma_table(ML_KEM_PARAMS))) {
    circuit.pin(column, std::move(shape));
  }
  declare_endpoints(circuit, text);
  TreeAlgebra tree(circuit);
  text.constraints(tree);
  CircuitDeclaration declaration = ZORVEK_TRY(std::move(circuit).build());
  ChipletDef definition = ZORVEK_TRY(compile_chiplet_def(std::move(declaration)));
  return PolyArithChiplet{std::move(definition), text, num_rows};
}

Result<ChipletDef> poly_arith_chiplet_definition(std::size_t count, bool with_copy) {
  const ProductSpec spec = ZORVEK_TRY(common_term_product(count, with_copy));
  return ZORVEK_TRY(PolyArithChiplet::create(spec)).definition;
}

}  // namespace zorvek
