/*
 * Checks whole programs and single chiplets, from the profile a table yields to the order in which
 * faults are reported. Most tests start from a valid subject, apply small mutations to it and
 * match the resulting error text. `expect_in_order` piles the mutations up, so the lists double as
 * a record of check order. The closing tests use extreme degrees, widths and lengths, which must
 * be handled without overflow, large allocations or deep recursion.
 */
#include "program/program_checks.h"

#include <functional>

#include "fixtures.h"
#include "program/fingerprint.h"

namespace zorvek::test {
namespace {

using enum ColumnType;

// Degree 1 is the bare cell and adds no product. Each call adds its own root, so calling it again
// leaves the earlier power in place.
void require_power(ConstraintAst& ast, std::size_t degree) {
  NodeId power = ast.cell(0);
  for (std::size_t i = 1; i < degree; ++i) power = ast.mul(power, ast.cell(0));
  ast.add_root(power);
}

TEST(AirProfile, DegreeBoundUnitsAndLanes) {
  TableDef table = plain_table({Bit, B128});
  ConstraintAst& ast = table.constraint_ast;
  AirProfile expected{.num_columns = 2, .m = 1, .has_narrow_columns = true};
  // The table is captured by reference, so each call profiles it as it stands after the latest
  // change.
  const auto profile = [&] { return validate_air_table(table).value(); };
  EXPECT_EQ(profile(), expected);

  // A boundary constraint is enough to raise `m` to 2. The empty sum has degree 0, and the square
  // that no root reaches changes neither the degree nor the count of products.
  table.boundary_constraints.emplace_back();
  ast.add_root(ast.sum({}));
  ast.mul(ast.cell(0), ast.cell(0));  // no root reaches it
  expected.m = 2;
  EXPECT_EQ(profile(), expected);

  table.permutation_checks = {{"a", {.selector = 0}}, {"b"}, {"c"}, {"d", {.selector = 0}}, {"e"}};
  expected.m = 3;
  expected.unit_count = expected.unit_weight = 5;
  EXPECT_EQ(profile(), expected);

  // The scaled product has degree 3, which raises `m` to 4, and the same five checks now take
  // three units instead of five. `square` is used three times but counted once, so there are two
  // products: it and the product built on it.
  const NodeId square = ast.mul(ast.cell(0), ast.add(ast.constant(255), ast.cell(0, true)));
  ast.add_root(ast.sum({square, ast.scale(ast.mul(square, ast.cell(0)), 255), square}));
  expected.m = 4;
  expected.unit_count = 3;
  expected.unit_weight = 2 + 3 + 1;
  expected.mul_nodes = 2;
  EXPECT_EQ(profile(), expected);

  // One node at a time is too wide: a cell of the B128 column, the constant 256, and a scale by a
  // high bit. The 255 used above still fits. No root reaches these nodes, yet unlike products they
  // count.
  for (const AstNode& wide :
       std::vector<AstNode>{CellNode{1}, ConstNode{TowerB256::unit(8)}, ScaleNode{0, TowerB256::unit(255)}}) {
    ast.nodes.push_back(wide);
    EXPECT_TRUE(profile().needs_wide_lanes);
    ast.nodes.pop_back();
  }
}

struct Statement {
  Program program{.main = plain_table({B32, Bit}), .num_rows = 8, .chiplet_defs = {plain_table({B32, Bit})}};
  ProverConfig config{.min_security_bits = 128};
  std::size_t main_num_vars = 3;
  std::vector<std::size_t> chiplet_num_vars{3};

  [[nodiscard]] auto check() const {
    return check_program(program, program.instance(), config, main_num_vars, chiplet_num_vars);
  }
};

template <class T>
using Faults = std::vector<std::pair<std::function<void(T&)>, std::string_view>>;

// The faults come in the order of the checks. They pile up from the last, so each must also hide all later ones.
template <class T, class Check>
void expect_in_order(T& subject, const Faults<T>& faults, const Check& check) {
  EXPECT_TRUE(ends_in(check(), ACCEPTED));
  // Going backwards means that when a fault is added, the faults of later checks are already
  // there. If its text appears, its check ran before theirs. The subject is left with the faults
  // in place, so it cannot be used again as a valid one.
  for (auto fault = faults.rbegin(); fault != faults.rend(); ++fault) {
    fault->first(subject);
    EXPECT_TRUE(ends_in(check(), fault->second));
  }
}

TEST(CheckProgram, OrderOfTheChecks) {
  // The three values of `main_num_vars` replace one another instead of piling up: 63 gives a
  // height other than 8, 64 overflows the row count, and 2^32 is refused before that. The
  // chiplet's fault hides the main table's wrong column count because chiplets are checked first.
  const Faults<Statement> faults{
      {[](auto& s) { s.program.num_public_inputs = 1; }, "(prover): instance public input count does not match"},
      {[](auto& s) { s.chiplet_num_vars.clear(); }, "(prover): chiplet_defs count must match chiplet_traces count"},
      {[](auto& s) { s.config.min_security_bits = 129; }, "(digest): estimated 128 bits, but 129 required"},
      {[](auto& s) { s.program.main.permutation_checks = {ranked(EmitSide::Request, 1)}; }, "is a witness column"},
      {[](auto& s) { s.main_num_vars = pow2(32); }, "num_vars too large"},
      {[](auto& s) { s.main_num_vars = 64; }, "num_rows overflow"},
      {[](auto& s) { s.main_num_vars = 63; }, "(air): trace height mismatch"},
      {[](auto& s) { s.program.chiplet_defs[0].fixed_columns = {{DenseShape{}, 0}}; }, "Dense values length"},
      {[](auto& s) { s.program.main.num_columns = 3; }, "num_columns does not match"},
  };
  Statement statement;
  expect_in_order(statement, faults, [&] { return statement.check(); });
}

TEST(CheckProgram, EveryTableMeetsTheSameRules) {
  const auto reading = [](const PermutationCheckSpec& spec) {
    // The specification is copied into the fault, since the argument is a temporary that is gone
    // by the time the fault runs.
    return [spec](TableDef& t) { t.permutation_checks = {{"bus", spec}}; };
  };
  const std::string_view out_of_range = "(circuit): bus source column out of range";
  // The node count is read before the sum is added, so it equals the number the sum is about to
  // get and the node names itself as a child. The cell at column 2 is refused although no root
  // reaches it. The `reading` faults replace the list of checks, while those on the tree add to
  // it.
  const Faults<TableDef> faults{
      {[](auto& t) { t.constraint_ast.sum({0, static_cast<NodeId>(t.constraint_ast.nodes.size())}); },
       "(constraint_ast): child does not precede its node"},
      {[](auto& t) { t.constraint_ast.add_root(t.constraint_ast.nodes.size()); }, "root outside the arena"},
      {[](auto& t) { require_power(t.constraint_ast, 15); }, "(air): sumcheck degree exceeds"},
      {[](auto& t) { t.num_columns = 1; }, "(air): num_columns does not match the virtual column layout"},
      {[](auto& t) { t.constraint_ast.cell(2); }, "(air): AST cell outside the virtual columns"},
      {[](auto& t) { t.column_layout.push_back(B8); }, "next-row reads do not cover the virtual columns"},
      {[](auto& t) { t.fixed_columns = {{sparse({{8, 1}}), 1}}; }, "Sparse row index exceeds trace height"},
      {reading({.sources = {{ColumnsKey{{0, 2}}}}}), out_of_range},
      {reading({.sources = {{PhaseColumnKey{2}}}}), out_of_range},
      {reading({.selector = 2}), out_of_range},
      {reading({.selector = 1, .recv_selector = 2}), out_of_range},
  };
  for (const bool main : {true, false}) {
    Statement statement;
    TableDef& table = main ? statement.program.main : statement.program.chiplet_defs[0];
    // Degree 14 is the highest accepted, so the fault that adds degree 15 is just over the bound.
    require_power(table.constraint_ast, 14);
    // A selector without a pin is allowed here because the bus has no rank.
    statement.program.main.permutation_checks = {{"any id", {.selector = 1}}};  // with a witness selector
    expect_in_order(table, faults, [&] { return statement.check(); });
  }
}

TEST(CheckProgram, RanksStartAtTheMainTableWhichComesLast) {
  Statement statement;
  Program& program = statement.program;
  // The unordered check holds place 0 and has no clock, so the ranked endpoint must be looked up
  // at 1.
  program.main.permutation_checks = {{"unordered"}, ranked(EmitSide::Request)};
  program.chiplet_defs[0].permutation_checks = {ranked(EmitSide::Request)};
  statement.chiplet_num_vars = {5};
  const auto tables = statement.check().value();
  ASSERT_EQ(tables.size(), 2U);
  EXPECT_EQ(tables[0].num_vars, 5U);
  // The main table has 2^3 rows and its endpoint has no selector, so it takes ranks 0 to 7. The
  // chiplet goes on at 8 although it comes first in the result.
  EXPECT_EQ(tables[0].rank_clocks.at(0)->start, 8U);
  EXPECT_EQ(tables[0].rank_clocks.at(0)->num_vars, 5U);
  // The result points into the program, which must outlive it.
  EXPECT_EQ(tables[1].def, &program.main);
  EXPECT_EQ(tables[1].profile.unit_count, 2U);
  EXPECT_EQ(tables[1].rank_clocks.at(1)->start, 0U);
}

TEST(CompileChiplet, OrderOfTheChecks) {
  // Eight bits of the B8 column and one whole B16 make nine virtual columns.
  TableDef table{.num_columns = 9, .column_layout = {B8, B16}};
  table.virtual_expander = VirtualExpanderBuilder().expand_bits(1, B8).pass_through(1, B16).build().value();
  // No height is known when a chiplet is compiled, so row 1000 passes. The value 2 is fine for the
  // B16 column but makes it a bad selector in a fault below.
  table.fixed_columns = {{sparse({{1000, 2}}), 8}};
  require_power(table.constraint_ast, 1);
  table.inline_chiplets = {plain_table({B16})};
  require_power(table.inline_chiplets[0].constraint_ast, 1);
  table.inline_chiplet_kernels = {{0, 0, 8}};
  EXPECT_EQ(compile_chiplet_def(table)->virtual_types(), table.virtual_expander->virtual_types());

  // One inline chiplet, one root and nine columns exist, so 1, 1 and 9 are each the first number
  // outside, and U64_MAX must not wrap round to a valid one.
  const auto hint = [](InlineKernelHint h) { return [h](TableDef& t) { t.inline_chiplet_kernels = {h}; }; };
  const std::string_view outside = "(chiplet): inline kernel hint outside the snapshot";
  // The list runs from the end, and some faults need those below them. The one that sets `col_idx`
  // writes to the boundary that the next entry adds, so swapping them would index an empty list.
  const Faults<TableDef> faults{
      {[](auto& t) { t.permutation_checks.push_back({"clockless"}); }, "lacks per-row clock stitching"},
      {[](auto& t) { t.permutation_checks.push_back(ranked(EmitSide::Request, 1)); }, "reads a witness column"},
      {[](auto& t) { t.boundary_constraints[0].col_idx = t.num_columns; }, "chiplet boundary col_idx out of range"},
      {[](auto& t) { t.boundary_constraints.emplace_back(); }, "(boundary): chiplet boundaries must use"},
      {[](auto& t) { t.fixed_columns.push_back({sparse({{0, 2}}), 7}); }, "Bit fixed column value not in {0,1}"},
      {[](auto& t) { t.permutation_checks = {ranked(EmitSide::Request, 8)}; }, "takes a value outside {0, 1}"},
      {[](auto& t) { t.column_layout.pop_back(); }, "(chiplet): virtual_expander does not tile column_layout"},
      {[](auto& t) { t.num_columns = 8; }, "(chiplet): num_columns does not match the virtual column layout"},
      {hint({1, 0, 0}), outside},
      {hint({0, 1, 0}), outside},
      {hint({0, U64_MAX, 0}), outside},
      {hint({0, 0, 9}), outside},
  };
  expect_in_order(table, faults, [&] { return compile_chiplet_def(table); });
}

TEST(HostileTable, DegreesSaturate) {
  TableDef table = plain_table({Bit});
  ConstraintAst& ast = table.constraint_ast;
  NodeId power = ast.cell(0);
  // Squaring 64 times gives degree 2^64, which would wrap to 0 in 64 bits and pass as harmless.
  for (int i = 0; i < 64; ++i) power = ast.mul(power, power);
  ast.add_root(power);
  EXPECT_TRUE(ends_in(validate_air_table(table), "sumcheck degree exceeds the interpolation stack bound"));
}

// Spelled out, these expanders would not fit in memory, nor their reads in the test's time.
TEST(HostileTable, WidthsAreComparedBeforeAnyColumnIsSpelledOut) {
  TableDef table = plain_table({B64});
  table.virtual_expander = VirtualExpanderBuilder().expand_bits(pow2(60), B64).build().value();
  table.fixed_columns = {{FirstRowShape{}, pow2(50)}};
  // The two entry points refuse the same table with different texts, as each compares the widths
  // in its own way. Neither gets as far as the pin at column 2^50.
  EXPECT_TRUE(ends_in(compile_chiplet_def(table), "virtual_expander does not tile column_layout"));
  EXPECT_TRUE(ends_in(validate_air_table(table), "expansion entry exceeds the physical column layout"));

  table.column_layout.resize(1'000'000, B64);
  VirtualExpanderBuilder builder;
  builder.expand_bits(1'000'000, B64);
  // The reuses bring the width to 100,001 * 64,000,000, about 6.4 million million virtual columns,
  // described by very few entries. `num_columns` is still 1, so a comparison of counts is enough
  // to refuse it.
  for (int i = 0; i < 100'000; ++i) builder.reuse_expand_bits(0, 1'000'000);
  table.virtual_expander = builder.build().value();
  table.fixed_columns.clear();
  EXPECT_TRUE(ends_in(compile_chiplet_def(table), "num_columns does not match the virtual column layout"));
  EXPECT_TRUE(ends_in(validate_air_table(table), "next-row reads do not cover the virtual columns"));

  // A chiplet that passes has its types looked up, not listed.
  table.column_layout.push_back(B16);
  builder.pass_through(1, B16);
  table.virtual_expander = builder.build().value();
  // The final 1 is the B16 column read whole. The pins sit on the last expanded bit and on that
  // column, so types must be found on both sides of the boundary between entries.
  table.num_columns = std::size_t{100'001} * 64'000'000 + 1;
  table.fixed_columns = {{FirstRowShape{}, table.num_columns - 2}, {FirstRowShape{}, table.num_columns - 1}};
  const ChipletDef chiplet = compile_chiplet_def(table).value();
  EXPECT_EQ(chiplet.virtual_width(), table.num_columns);
  EXPECT_EQ(chiplet.virtual_type(table.num_columns - 2), Bit);
  EXPECT_EQ(chiplet.virtual_type(table.num_columns - 1), B16);
}

TEST(HeavyHostileTable, LongChainsAndListsTakeLinearTimeAndNoStack) {
  constexpr std::size_t COUNT = 300'000;
  TableDef table = plain_table(std::vector(COUNT, Bit));
  ConstraintAst& ast = table.constraint_ast;
  NodeId chain = ast.cell(0);
  // Both operands are the previous node, so a walk that visited each use separately would double
  // its work at each of the 900,000 steps, and a recursive one would go as deep.
  for (std::size_t i = 0; i < 3 * COUNT; ++i) chain = ast.add(chain, chain);
  ast.add_root(chain);

  VirtualExpanderBuilder builder;
  table.fixed_columns.push_back({CadenceShape{std::vector(COUNT, TowerB256::one()), COUNT, 1, 0}, 0});
  for (std::size_t i = 0; i < COUNT; ++i) {
    // Virtual column 2i is column i and 2i + 1 reads it again, hence the doubled width below.
    builder.control_bits(1).reuse_pass_through(i, 1);
    table.fixed_columns.push_back({SparseShape{}, i + 1});
    // Even endpoints share the cadence on column 0, which emits COUNT times, and odd ones select
    // an empty sparse column. Keeping a copy of the rows for each even endpoint would mean 150,000
    // lists of 300,000 values.
    table.permutation_checks.push_back(ranked(EmitSide::Request, i % 2 == 0 ? 0 : i));
  }
  table.virtual_expander = builder.build().value();
  table.num_columns = 2 * COUNT;

  const Program program{.main = compile_chiplet_def(std::move(table)).value(), .num_rows = pow2(20)};
  const auto tables = check_program(program, program.instance(), {}, 20, {}).value();
  // The last endpoint is odd, and the COUNT / 2 even ones before it emit COUNT times each: 150,000
  // * 300,000 = 45,000,000,000.
  EXPECT_EQ(tables[0].rank_clocks.back()->start, COUNT * COUNT / 2);
  EXPECT_NE(chiplet_fingerprint(program.main), Digest{});
}

}  // namespace
}  // namespace zorvek::test
