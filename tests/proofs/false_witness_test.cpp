// The prover checks no witness. A false one gives a proof, which the verifier must reject for that witness's fault.
#include <gtest/gtest.h>

#include <functional>

#include "proofs/small_programs.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

// Each fault edits its own copy of an honest statement, and check is the text expected after
// "rejected: ".
struct Fault {
  std::string_view name;
  std::function<void(Statement&)> apply;
  std::string_view check;  // that fails without zero knowledge; with it, each of these is an affine row
};

// One lies in every column type, so the sum fits even a Bit cell, where it turns 0 into 1 and 1
// into 0. It never leaves the cell as it was.
void add_one(TableWitness& table, std::size_t column, std::size_t row) {
  table.set_tower(column, row, table.tower(column, row) + TowerB256::one());
}

auto in_main(std::size_t column, std::size_t row) {
  return [=](Statement& statement) { add_one(statement.witness.main, column, row); };
}

auto in_chiplet(std::size_t column, std::size_t row) {
  return [=](Statement& statement) { add_one(statement.witness.chiplets[0], column, row); };
}

// The multiset of keys stays as it is.
auto swapped_in_main(std::size_t column, std::size_t a, std::size_t b) {
  // The two cells must differ for this to be a fault. The ordered column holds 100 + row / 2, so
  // rows 0 and 2 hold 100 and 101, while rows 0 and 1 are equal.
  return [=](Statement& statement) {
    const std::span<B32> cells = statement.witness.main.cells<B32>(column);
    std::swap(cells[a], cells[b]);
  };
}

// Every column is read once and whole, and each fault is in a column that one relation alone reads.
void expect_faults_found(std::size_t chiplet_vars, std::size_t main_vars, std::size_t degree, bool zero_knowledge) {
  JoinedTables tables(chiplet_vars, main_vars, degree);
  SmallTable& main = tables.main;
  const std::size_t last_row = main.rows() - 1;
  // The next row of the last is row 0. A change to row 0 of read_next is therefore seen only by
  // the last row of copy.
  const std::size_t read_next = main.free_column(ColumnType::B64), copy = main.define(main.next(read_next));
  const std::size_t bounded = main.free_column(ColumnType::B16);
  main.add_boundary(bounded, last_row);
  // This boundary takes its value from the public inputs, and it is the one that the "public
  // input" fault changes.
  main.add_boundary(bounded, 1, true);
  const std::size_t periodic = main.pinned(ColumnType::B8, PeriodicShape{{integer(3), integer(4)}, 2});
  const std::size_t substituted = main.pinned(ColumnType::Bit, LastRowShape{});
  const std::size_t chiplet_copy = tables.chiplet.define(tables.chiplet.next(0));
  const std::size_t chiplet_fixed = tables.chiplet.pinned(ColumnType::B128, SparseShape{});

  constexpr std::string_view ZEROCHECK = "main table: the sumcheck does not end in final_val";
  constexpr std::string_view FIXED = "main table: a fixed column differs from its shape";
  constexpr std::string_view PERMUTATION = "the Permutation buses do not balance";
  constexpr std::string_view LOOKUP = "Lookup bus lookup does not balance";
  // The bus faults stay in rows 0 to 3, which are shared at every height used below; a key outside
  // the shared rows would not be selected.
  const Fault faults[] = {
      {"constraint", in_main(copy, 2), ZEROCHECK},
      {"next row of the last", in_main(read_next, 0), ZEROCHECK},
      {"constant boundary", in_main(bounded, last_row), ZEROCHECK},
      {"public input", [](Statement& s) { s.program.public_inputs[0] += TowerB256::one(); }, ZEROCHECK},
      {"chiplet constraint", in_chiplet(chiplet_copy, 1), "chiplet 0: the sumcheck does not end in final_val"},
      {"fixed column", in_main(periodic, 3), FIXED},
      {"substituted column", in_main(substituted, 0), FIXED},
      {"chiplet fixed column", in_chiplet(chiplet_fixed, 2), "chiplet 0: a fixed column differs from its shape"},
      {"permuted key", in_main(tables.permuted, 1), PERMUTATION},
      {"received key", in_main(tables.received, 1), PERMUTATION},
      {"order of requests", swapped_in_main(tables.ordered, 0, 2), PERMUTATION},
      {"Lookup key", in_main(tables.looked_up, 3), LOOKUP},
      {"Lookup rows", swapped_in_main(tables.looked_up, 0, 1), LOOKUP},
  };

  // The statement is made once all columns and constraints are in place. It must be accepted
  // first, or a later rejection could have a cause other than the fault.
  Statement honest = tables.statement();
  honest.config.zero_knowledge = zero_knowledge;
  ASSERT_EQ(prove_and_verify(honest), "");
  for (const Fault& fault : faults) {
    Statement statement = honest;
    fault.apply(statement);
    // With zero knowledge all faults end in the same message, so only the plain runs show which
    // relation caught each one.
    const std::string check(zero_knowledge ? "the affine rows do not hold" : fault.check);
    EXPECT_EQ(prove_and_verify(statement), "rejected: " + check) << fault.name;
  }
}

// Degree 2 leaves the Permutation endpoints unpaired, and degree 3 in the next test pairs them.
// The two tests also swap which table is the taller.
TEST(FalseWitnesses, AreRejected) { expect_faults_found(2, 3, 2, false); }

TEST(FalseWitnesses, AreRejectedWithZeroKnowledge) { expect_faults_found(3, 2, 3, true); }

TEST(HeavyFalseWitnesses, AreRejectedWithTheSkip) {
  expect_faults_found(9, 10, 3, false);
  expect_faults_found(10, 9, 2, true);
}

}  // namespace
}  // namespace zorvek::test
