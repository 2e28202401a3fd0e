// Programs at the ends of what a bundle can say, all true of a witness of zeros. A step that recurses on a tree runs
// out of stack here, and one that is quadratic in a list runs into the tests' time limit.
#include <gtest/gtest.h>

#include <functional>

#include "base/text.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

// One named program. NAME turns the name into the test's suffix, so it must be unique within its
// array and hold only characters that gtest allows there.
struct Extreme {
  const char* name;
  // Edits the given program in place or, as OneRow does, replaces it whole.
  std::function<void(Program&)> build;  // starts from 8 rows of two B32 columns
};

TableDef table_of(std::size_t columns, ColumnType type) {
  const std::vector layout(columns, type);
  return {.name = "table", .num_columns = columns, .column_layout = layout, .virtual_column_layout = layout};
}

// One root: `step` applied again and again to a product of two cells, or to one cell.
std::function<void(Program&)> chain(bool linear, NodeId (*step)(ConstraintAst&, NodeId)) {
  // Captures by value, because the closure is kept in LARGE long after chain() has returned.
  return [=](Program& program) {
    ConstraintAst& ast = program.main.constraint_ast;
    // The steps refer to these nodes by number: 0 and 1 are cells, 2 is the constant 3, and 3 is
    // the product of the two cells.
    ast.nodes = {CellNode{0}, CellNode{1, true}, ConstNode{TowerB256::from_integer(3)}, MulNode{0, 1}};
    // A step must append at least one node to the list, or the loop below would not end.
    NodeId last = linear ? 0 : 3;
    while (ast.nodes.size() < 400'000) last = step(ast, last);
    ast.add_root(last);
  };
}

// Turns a parameter into a whole statement with a witness of zeros, then proves and verifies it
// with and without zero knowledge.
class ExtremeProgram : public testing::TestWithParam<Extreme> {
 protected:
  static void expect_proofs() {
    Statement statement{.program = {.main = table_of(2, ColumnType::B32), .num_rows = 8}};
    // Comes before the witness is made, since it may change the layout, the number of rows and the
    // chiplets that the witness must match.
    GetParam().build(statement.program);
    statement.witness.main = TableWitness(statement.program.main.column_layout, statement.program.num_rows);
    for (const ChipletDef& chiplet : statement.program.chiplet_defs) {
      // Chiplets get one row, whatever the height of the main table.
      statement.witness.chiplets.emplace_back(chiplet.column_layout, 1);
    }
    for (const bool zero_knowledge : {false, true}) {
      statement.config = quick_config(zero_knowledge);
      EXPECT_EQ(prove_and_verify(statement), "") << "zero knowledge: " << zero_knowledge;
    }
  }
};

using SmallProgram = ExtremeProgram;
using HeavyLargeProgram = ExtremeProgram;
TEST_P(SmallProgram, IsProved) { expect_proofs(); }
TEST_P(HeavyLargeProgram, IsProved) { expect_proofs(); }

// Its source is column 0, so a table that uses it needs at least one column.
const PermutationCheck LOOKUP{"bus", {.sources = {{ColumnKey{0}}}, .kind = BusKind::Lookup}};

const Extreme SMALL[] = {
    {"OneRow", [](Program& p) { p = {.main = table_of(4, ColumnType::B8), .num_rows = 1}; }},
    {"NoColumn", [](Program& p) { p.main = table_of(0, ColumnType::Bit); }},
    {"EmptyChiplet", [](Program& p) { p.chiplet_defs = {table_of(0, ColumnType::Bit)}; }},
};

const Extreme LARGE[] = {
    {"AddChain", chain(false, [](ConstraintAst& ast, NodeId last) { return ast.add(last, 0); })},
    {"ScaleChain", chain(false, [](ConstraintAst& ast, NodeId last) { return ast.sum({ast.scale(last, 2)}); })},
    {"HornerChain", chain(false, [](ConstraintAst& ast, NodeId last) { return ast.add(ast.mul(last, 2), 3); })},
    {"LinearHornerChain", chain(true, [](ConstraintAst& ast, NodeId last) { return ast.add(ast.mul(last, 2), 1); })},
    {"SharedChain", chain(true, [](ConstraintAst& ast, NodeId last) { return ast.add(last, last); })},
    {"Roots",
     [](Program& p) {
       ConstraintAst& ast = p.main.constraint_ast;
       // Each root is the one before plus cell 0, so root k lies k additions deep. Walking down
       // from every root afresh would take about 5 x 10^9 steps.
       for (NodeId last = ast.cell(0); ast.roots.size() < 100'000;) ast.add_root(last = ast.add(last, 0));
     }},
    {"Boundaries", [](Program& p) { p.main.boundary_constraints.assign(200'000, {ConstantTarget{}, 1, 7}); }},
    {"PinnedColumns",
     [](Program& p) {
       p.main = table_of(ZORVEK_MAX_MAIN_WITNESS_COLUMNS, ColumnType::Bit);
       for (std::size_t i = 0; i < p.main.num_columns; ++i) p.main.fixed_columns.push_back({SparseShape{}, i});
     }},
    {"Entries",
     [](Program& p) {
       VirtualExpanderBuilder builder;
       builder.pass_through(2, ColumnType::B32);
       // Entries alternate between columns 0 and 1, which gives 100,002 virtual columns over two
       // real ones.
       for (std::size_t i = 0; i < 100'000; ++i) builder.reuse_pass_through(i % 2, 1);
       p.main.virtual_expander = *builder.build();
       // The virtual layout and the column count must follow the expander, while column_layout
       // keeps the two B32 columns that the witness holds.
       p.main.virtual_column_layout = p.main.virtual_expander->virtual_types();
       p.main.num_columns = p.main.virtual_column_layout.size();
     }},
    {"Endpoints",
     [](Program& p) {
       // Halving i puts two equal endpoints on each bus: 0 and 1 on bus0, 2 and 3 on bus1, up to
       // bus9999.
       for (std::size_t i = 0; i < 20'000; ++i)
         p.main.permutation_checks.push_back({fill("bus{}", i / 2), LOOKUP.spec});
     }},
    {"Chiplets",
     [](Program& p) {
       // As many chiplets as the limit admits, all with an endpoint on the same bus.
       p.chiplet_defs.assign(ZORVEK_MAX_CHIPLET_WITNESSES, table_of(1, ColumnType::B16));
       for (ChipletDef& chiplet : p.chiplet_defs) chiplet.permutation_checks = {LOOKUP};
     }},
};

constexpr auto NAME = [](const testing::TestParamInfo<Extreme>& test) { return std::string(test.param.name); };
// With an empty prefix the tests are called SmallProgram.IsProved/OneRow and so on.
INSTANTIATE_TEST_SUITE_P(, SmallProgram, testing::ValuesIn(SMALL), NAME);
INSTANTIATE_TEST_SUITE_P(, HeavyLargeProgram, testing::ValuesIn(LARGE), NAME);

}  // namespace
}  // namespace zorvek::test
