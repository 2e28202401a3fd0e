/*
 * Builds small circuits and compares what comes out: column ranges, the virtual expander, the
 * constraint nodes, and the result of inlining one compiled circuit into another. The builder
 * hands out virtual columns in call order while recording the matching expander steps, so the
 * expected numbers depend on the order of the calls. Building consumes the circuit and reports one
 * fault, and the last test pins which one when there are several.
 */
#include "program/circuit_builder.h"

#include <functional>

#include "base/check.h"
#include "fixtures.h"
#include "program/air_profile.h"
#include "program/fingerprint.h"

namespace zorvek::test {
namespace {

using enum ColumnType;

CircuitBuilder new_circuit() { return CircuitBuilder::create("test", 4).value(); }

TEST(CircuitBuilder, ColumnsAndExpanderStayInStep) {
  auto circuit = new_circuit();
  circuit.columns(3, B32);
  EXPECT_EQ(circuit.columns(2, B32), (ColRange{3, 2}));
  circuit.column(Bit);
  // Six columns come before, so the 128 bits start at 6 and the bits of the second word at 6 + 64
  // = 70.
  const Packed words = circuit.packed(2, B64);
  EXPECT_EQ(words, (Packed{6, 128, 6, 2, 64}));
  EXPECT_EQ(words.bits(1), (ColRange{70, 64}));
  EXPECT_THROW((void)words.bits(2), CheckFailure);
  EXPECT_THROW((void)words.bits(1).at(64), CheckFailure);
  circuit.column(Bit);
  // The bits end at 133 and the single column is 134, so the words appear at 135 and 136. They are
  // the same two stored columns that were expanded, shown a second time.
  EXPECT_EQ(circuit.words(words), (ColRange{135, 2}));
  EXPECT_EQ(circuit.column(Bit), 137U);

  const TableDef table = std::move(circuit).build().value().table;
  VirtualExpanderBuilder expected;
  // The two runs of B32 columns, 3 and 2, are expected as one step of 5.
  expected.pass_through(5, B32).control_bits(1).expand_bits(2, B64).control_bits(1).reuse_pass_through(6, 2);
  EXPECT_EQ(table.virtual_expander, expected.control_bits(1).build().value());
  EXPECT_TRUE(ends_in(validate_air_table(table), ACCEPTED));
}

TEST(CircuitBuilder, GadgetsKeepTheirShape) {
  auto circuit = new_circuit();
  const auto cells = circuit.column_cells(circuit.columns(3, Bit));
  circuit.assert_boolean(circuit.cell(1));
  circuit.assert_packing(cells[0], std::span(cells).subspan(1));
  const auto weights = integers({0, 1, 2});
  // Root 4 is x * x + x, which vanishes for 0 and 1. Root 12 adds cell 0 to 0 + cell1 * 1 + cell2
  // * 2, and it vanishes when they are equal because equal terms cancel. Node order is compared
  // too, so a rewrite with the same value fails here.
  const ConstraintAst expected{.nodes = {CellNode{0}, CellNode{1}, CellNode{2}, MulNode{1, 1}, AddNode{3, 1},
                                         ConstNode{weights[0]}, ConstNode{weights[1]}, MulNode{1, 6}, AddNode{5, 7},
                                         ConstNode{weights[2]}, MulNode{2, 9}, AddNode{8, 10}, AddNode{0, 11}},
                               .roots = {4, 12},
                               .labels = {"boolean", ""}};
  EXPECT_EQ(circuit.ast(), expected);
  // 65 bits are more than a packing takes.
  EXPECT_THROW(circuit.assert_packing(cells[0], std::vector(65, cells[1])), CheckFailure);
}

TEST(CircuitBuilder, AnInlinedChipletMatchesItsSnapshot) {
  auto inner = new_circuit();
  const Packed word = inner.packed(1, B8);
  // The eight bits are columns 0 to 7 and the word itself is column 8, which makes nine virtual
  // columns.
  const ExprRef whole = inner.next(inner.words(word).start);
  inner.assert_zero(inner.sum(inner.column_cells(word.all_bits())).scaled(3) * whole + inner.constant(1));
  inner.pin(2, FirstRowShape{});
  const ChipletDef chiplet = compile_chiplet_def(std::move(inner).build().value()).value();

  auto outer = new_circuit();
  // This root comes first, so the chiplet's root lands at index 1, and the two columns shift its
  // columns by 2.
  outer.assert_boolean(outer.cell(outer.columns(2, B16).start));
  EXPECT_EQ(outer.inline_chiplet(chiplet), (ColRange{2, 9}));
  const ChipletDef table = compile_chiplet_def(std::move(outer).build().value()).value();
  EXPECT_EQ(table.inline_chiplet_kernels, (std::vector<InlineKernelHint>{{0, 1, 2}}));
  // Equal once the shift is allowed for: root 1 with offset 2 here matches root 0 with offset 0 in
  // the chiplet.
  EXPECT_EQ(root_range_digest(table.constraint_ast, 1, 1, 2), root_range_digest(chiplet.constraint_ast, 0, 1, 0));
  // Pinned as column 2 inside, it becomes 2 + 2 = 4.
  EXPECT_EQ(table.fixed_columns.at(0).col_idx, 4U);
  EXPECT_EQ(table.virtual_type(table.virtual_width() - 1), B8);
  EXPECT_TRUE(ends_in(validate_air_table(table), ACCEPTED));
}

TEST(CircuitBuilder, BuildReportsTheFirstFault) {
  for (const std::uint64_t rows : {0, 3}) {
    EXPECT_TRUE(ends_in(CircuitBuilder::create("", rows), "(circuit): num_rows must be a power of two"));
  }
  const auto group = [](PermutationCheck endpoint) {
    return TableDef{.fixed_columns = {{sparse({{0, 1}}), 0}}, .permutation_checks = {std::move(endpoint)}};
  };
  const PermutationCheckSpec lookup{.kind = BusKind::Lookup};
  const auto reading = [](std::size_t column) {
    return PermutationCheckSpec{.sources = {{ColumnKey{column}}}, .kind = BusKind::Lookup};
  };
  // In the order of the checks: circuit i has faults i and later.
  const std::vector<std::pair<std::function<void(CircuitBuilder&)>, std::string_view>> faults{
      {[](auto& c) { c.reuse_pass_through(1, 1); }, "(virtual_expand): reuse_pass_through: range exceeds"},
      {[](auto& c) { c.add_bus("a", {}); }, "lacks per-row clock stitching"},
      {[&](auto& c) { c.add_bus("b", reading(1)); }, "(circuit): bus source column out of range"},
      {[](auto& c) { c.add_bus("c", ranked(EmitSide::Request, 9).spec); }, "reads a witness column"},
      {[](auto& c) { c.add_boundary(0, 4, ConstantTarget{}); }, "(circuit): boundary constraint outside the trace"},
      {[](auto& c) { c.pin(0, DenseShape{}); }, "Dense values length != trace height"},
      {[](auto& c) { c.add_boundary(0, 0, PublicInputTarget{1}); }, "boundary public input slot out of range"},
      {[&](auto& c) { c.add_bus("n::own", lookup); }, "(circuit): bus outside a namespace carries its prefix"},
      {[&](auto& c) { c.add_group(group({"bus", lookup})); }, "mixed BusKind"},
      {[&](auto& c) { c.add_group(group(ranked(EmitSide::Response, 0))); }, "the bus cannot balance"},
      {[](auto&) {}, ACCEPTED},
  };
  // Round i applies faults i to the last and expects the message of fault i, which shows that its
  // check runs before the later ones. The final round applies just the empty entry, so the base
  // circuit itself must be accepted.
  for (std::size_t first = 0; first < faults.size(); ++first) {
    auto circuit = new_circuit();
    // Row 3 is the last of the four rows. Column 0 and public input slot 0 are the only ones,
    // which is why column 1 and slot 1 count as out of range above.
    circuit.add_boundary(circuit.column(B8), 3, circuit.add_public_input());
    circuit.add_bus("bus", ranked(EmitSide::Request).spec);
    // This bus id may carry the prefix n:: because its group is placed in that namespace; n::own
    // is added outside it.
    circuit.add_namespace("n", circuit.add_group(group({"n::inside", lookup})), 1);
    for (std::size_t i = first; i < faults.size(); ++i) faults[i].first(circuit);
    EXPECT_TRUE(ends_in(std::move(circuit).build(), faults[first].second));
  }
}

}  // namespace
}  // namespace zorvek::test
