/*
 * Tests the integer arithmetic chiplet at widths 32 and 64, from single constraints up to whole
 * proofs. Definition and witness are built apart from the same operations, and helpers compare
 * them and return a text that is empty when all holds. The tests spoil chosen bits of honest
 * witnesses to see them caught, and compare the kernel with the constraint tree and with proofs
 * made without it.
 */
#include "support/chiplets/int_arith.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/chiplets/chiplet_checks.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

// The tests below loop over this list, so an operation missing here goes unchecked by them.
constexpr std::array ALL_OPS{IntOp::Add, IntOp::Sub, IntOp::And, IntOp::Xor, IntOp::Not, IntOp::Ltu};

void flip(TableWitness& witness, std::size_t column, std::size_t row, std::size_t bit) {
  // Addition in characteristic 2 is XOR, so adding a unit flips that one bit, and a second call
  // restores it.
  witness.set_tower(column, row, witness.tower(column, row) + TowerB256::unit(bit));
}

class IntArith : public testing::TestWithParam<std::size_t> {
 protected:
  // Must stay the first member, as the two below are initialised from it.
  const std::size_t n = GetParam();
  // Shifts by 32 for n = 32, giving 0xFFFFFFFF, and by 0 for n = 64. Shifting a one left by n
  // would be undefined at 64.
  const std::uint64_t all_ones = ~std::uint64_t{0} >> (64 - n);
  Random random{n};
};

INSTANTIATE_TEST_SUITE_P(Widths, IntArith, testing::Values(32, 64), testing::PrintToStringParamName());

TEST_P(IntArith, EveryOperationHoldsOnExtremeOperands) {
  // Zero, one, the top bit alone, all ones and two random values. Every ordered pair meets every
  // operation, 6 * 6 * 6 = 216 in all, among them all_ones + 1 and 0 - 1, whose carry or borrow
  // runs through all bits.
  const std::array<std::uint64_t, 6> operands{
      0, 1, std::uint64_t{1} << (n - 1), all_ones, random.word() & all_ones, random.word() & all_ones};
  std::vector<IntOperation> operations;
  for (const IntOp op : ALL_OPS) {
    for (const std::uint64_t a : operands) {
      for (const std::uint64_t b : operands) operations.push_back({op, a, b});
    }
  }
  EXPECT_EQ(first_violation(int_arith_definition(n, operations.size()), int_arith_witness(n, operations)), "");
}

// Row 0 has the operation and row 1 is idle.
TEST_P(IntArith, AWrongBitOfTheResultTheCarriesTheOpcodeOrTheSelectorsIsCaught) {
  const ChipletDef chiplet = int_arith_definition(n, 1);
  for (const IntOp op : ALL_OPS) {
    const IntOperation operation{op, random.word() & all_ones, random.word() & all_ones};
    const TableWitness honest = int_arith_witness(n, {&operation, 1});
    const auto expect_caught = [&](std::size_t column, std::size_t row, std::size_t bit) {
      TableWitness witness = honest;
      flip(witness, column, row, bit);
      // The text is empty when nothing is violated, so this fails both for a missed flip and for
      // one reported in another row.
      EXPECT_TRUE(first_violation(chiplet, witness).ends_with("row " + std::to_string(row)))
          << "opcode " << static_cast<int>(op) << ", column " << column << ", row " << row << ", bit " << bit;
    };
    for (const std::size_t bit : {std::size_t{0}, std::size_t{1}, n - 1}) {
      expect_caught(INT_RESULT, 0, bit);
      expect_caught(INT_AUX, 0, bit);
    }
    for (const std::size_t bit : {0, 1, 2, 31}) expect_caught(INT_OPCODE, 0, bit);
    // Flipping the operation's own selector turns it off; flipping another turns on a second one.
    for (std::size_t other = 0; other < INT_OP_COUNT; ++other) expect_caught(INT_SELECTORS + other, 0, 0);
    // The idle row is not free: a selector, an auxiliary bit or an opcode bit set there must be
    // caught too.
    expect_caught(INT_SELECTORS + static_cast<std::size_t>(op), 1, 0);
    expect_caught(INT_AUX, 1, 0);
    expect_caught(INT_OPCODE, 1, 0);
  }
}

TEST_P(IntArith, AnIdleRowMayHoldAnyOperandsAndResult) {
  TableWitness witness = int_arith_witness(n, {});
  // With no selector on, operands and result are left unconstrained, unlike the columns tried in
  // row 1 above.
  for (const std::size_t column : {INT_A, INT_B, INT_RESULT}) witness.set_tower(column, 1, random.word() & all_ones);
  EXPECT_EQ(first_violation(int_arith_definition(n, 0), witness), "");
}

TEST_P(IntArith, TheKernelIsResolvedAndEqualsTheTree) {
  const ChipletDef chiplet = int_arith_definition(n, 3);
  // Seven roots for each bit: 224 at width 32 and 448 at width 64. A smaller count would mean that
  // some roots are left to the generic evaluation.
  EXPECT_EQ(roots_in_kernels(chiplet, 4), 7 * n);
  EXPECT_EQ(evaluate_difference(chiplet, 4), "");
}

// From 257 operations on, the table's zerocheck starts with a skip.
TEST_P(IntArith, TheKernelLeavesProofsAsTheyAre) {
  const std::vector<IntOperation> operations = random_int_operations(n, 300, random);
  // Seven operations stay below the height at which the skip starts, so the two proofs cover both
  // ways. This is a view, so `operations` must outlive it.
  const auto few = std::span(operations).first(7);
  EXPECT_EQ(kernel_proof_difference(int_arith_statement(n, operations)), "");
  EXPECT_EQ(kernel_proof_difference(int_arith_statement(n, few)), "");

  const Statement inlined = inline_statement(int_arith_definition(n, few.size()), int_arith_witness(n, few));
  EXPECT_EQ(roots_in_kernels(inlined.program.main, 8), 7 * n);
  EXPECT_EQ(kernel_proof_difference(inlined), "");
}

TEST_P(IntArith, AProofVerifiesUnlessAResultIsForged) {
  for (const bool zero_knowledge : {false, true}) {
    // Built anew for each mode, because the flips below spoil it.
    Statement statement = int_arith_statement(n, random_int_operations(n, 300, random));
    statement.config = quick_config(zero_knowledge);
    EXPECT_EQ(prove_and_verify(statement), "");

    // In the request alone the forgery upsets the bus; in both tables, the chiplet's constraints.
    flip(statement.witness.main, INT_RESULT, 5, 3);
    EXPECT_TRUE(prove_and_verify(statement).starts_with("rejected"));
    flip(statement.witness.chiplets[0], INT_RESULT, 5, 3);
    EXPECT_TRUE(prove_and_verify(statement).starts_with("rejected"));
  }
}

TEST(IntArithmeticLayout, RefusesWhatNoTableCanHold) {
  const auto refusal = [](std::size_t bit_width, std::uint64_t num_rows, std::uint64_t op_count) {
    const auto layout = IntArithmeticLayout::compute(bit_width, num_rows, op_count);
    return layout ? "" : layout.error().text();
  };
  // The row count of 0 is wrong here as well, but the error names the width, so the width is
  // checked first.
  EXPECT_TRUE(refusal(48, 0, 1).ends_with("bit_width must be 32 or 64"));
  EXPECT_TRUE(refusal(32, 0, 0).ends_with("num_rows must be a power of 2"));
  EXPECT_TRUE(refusal(64, 3, 4).ends_with("num_rows must be a power of 2"));
  EXPECT_TRUE(refusal(64, 4, 5).ends_with("op count exceeds num_rows"));
  // As many operations as rows is the largest count that fits.
  EXPECT_EQ(refusal(64, 4, 4), "");
}

}  // namespace
}  // namespace zorvek::test
