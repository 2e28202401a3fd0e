/*
 * Tests the bit gadgets for range checks, modular addition and modular multiplication, one row at
 * a time. Bench lays out the columns for one modulus, builds a circuit from a gadget's
 * constraints, lets the caller fill the row, and returns the first broken root or an empty string.
 * The caller also chooses the reduction or the quotient, so wrong choices can be written with
 * matching carries, and the tests show that just the right one is accepted.
 */
#include <gtest/gtest.h>

#include <functional>

#include "chiplets/pqc/gadgets.h"
#include "support/chiplets/chiplet_checks.h"
#include "support/chiplets/pqc.h"

namespace zorvek::test {
namespace {

// A table of one row that holds two operands, and the bits of a sum and of a product.
struct Bench {
  explicit Bench(std::uint32_t q) : modulus(q) {}

  // The roots of `constrain` on the row that `write` fills in.
  std::string violation(const std::function<void(TreeAlgebra&)>& constrain,
                        const std::function<void(GadgetRow&)>& write) const {
    // The padding is taken last and fills up a 32-bit word, so this division is exact. Circuit and
    // row must use the same number of words.
    const std::size_t words = (padding.start + padding.len) / 32;
    auto circuit = CircuitBuilder::create("Gadget", 1).value();
    circuit.packed(words);
    TreeAlgebra tree(circuit);
    constrain(tree);
    const TableDef table = std::move(circuit).build().value().table;
    TableWitness witness(table.column_layout, 1);
    GadgetRow row(witness, words, 0);
    write(row);
    return first_violation(table, witness);
  }

  std::string sum_violation(std::uint32_t a, std::uint32_t b, bool reduce) const {
    return violation([&](TreeAlgebra& tree) { mod_add(tree, x, y, sum, add, modulus.q); },
                     [&](GadgetRow& row) {
                       row.set_bits(x, a);
                       row.set_bits(y, b);
                       row.mod_add_with(reduce, a, b, sum, add, modulus.q);
                     });
  }

  std::string product_violation(std::uint32_t a, std::uint32_t b, std::uint64_t quotient) const {
    return violation([&](TreeAlgebra& tree) { mul_unit_constraints(tree, x, y, unit, modulus); },
                     [&](GadgetRow& row) {
                       row.set_bits(x, a);
                       row.set_bits(y, b);
                       row.mul_unit_with(quotient, a, b, unit, modulus);
                     });
  }

  // The order of these members matters: they are initialized from top to bottom, and each range is
  // taken from columns after the ones above it. A range declared after the padding would fall
  // outside the packed words.
  Modulus modulus;
  ColumnCounter columns;
  ColRange x = columns.take(modulus.coef_bits);
  ColRange y = columns.take(modulus.coef_bits);
  ColRange sum = columns.take(modulus.coef_bits);
  ModAddBits add = ModAddBits::allocate(columns, modulus.coef_bits);
  MulUnitLayout unit = MulUnitLayout::allocate(columns, modulus);
  ColRange padding = columns.take_padding();
};

TEST(PqcGadgets, RangeCheckEndsBelowTheBound) {
  const Bench bench(3329);
  for (const std::uint32_t value : {0U, 3327U, 3328U, 3329U, 3584U, 4095U}) {
    // The addition is not constrained here, so its borrow bits are free to serve this check. All
    // six values fit in 12 bits, so only the bound can refuse them.
    const std::string violation =
        bench.violation([&](TreeAlgebra& tree) { range_check(tree, bench.x, bench.add.bound_borrows, 3329); },
                        [&](GadgetRow& row) {
                          row.set_bits(bench.x, value);
                          row.range_check(value, bench.add.bound_borrows, 3329);
                        });
    EXPECT_EQ(violation, value < 3329 ? "" : "root 11, row 0") << value;
  }
}

TEST(PqcGadgets, ModAddTakesOnlyTheRightReduction) {
  const Bench bench(3329);
  // Root 36 equates the last carry and borrow; root 48 ends the range check.
  const struct {
    std::uint32_t a, b;
    const char* with_the_wrong_reduction;
  } cases[] = {{0, 0, "root 36, row 0"},      {1000, 2000, "root 36, row 0"}, {3328, 0, "root 36, row 0"},
               {3328, 1, "root 48, row 0"},   {2048, 2047, "root 48, row 0"}, {2048, 2048, "root 36, row 0"},
               {3328, 3328, "root 36, row 0"}};
  // Reducing 1000 + 2000 = 3000 borrows without a carry, which root 36 refuses. Not reducing 3328
  // + 1 = 3329 leaves a sum that is not below q, for root 48. Not reducing 2048 + 2048 = 4096
  // overflows 12 bits, and the carry has no borrow to match it.
  for (const auto& [a, b, violation] : cases) {
    EXPECT_EQ(bench.sum_violation(a, b, a + b >= 3329), "") << a << " + " << b;
    EXPECT_EQ(bench.sum_violation(a, b, a + b < 3329), violation) << a << " + " << b;
  }
}

TEST(PqcGadgets, ProductUnitTakesOnlyTheRightQuotient) {
  const Bench bench(3329);
  EXPECT_EQ(bench.product_violation(0, 0, 0), "");
  // 1038 * 3329 = 3455502, which leaves 2498 of 1729 * 2000 = 3458000.
  EXPECT_EQ(bench.product_violation(1729, 2000, 1038), "");
  EXPECT_EQ(bench.product_violation(3328, 3328, 3327), "");
  EXPECT_EQ(bench.product_violation(3328, 3328, 3326), "root 634, row 0");  // the remainder is q + 1
  // 3328 * 3329 is larger than 3328 * 3328, so the remainder would be negative.
  EXPECT_NE(bench.product_violation(3328, 3328, 3328), "");
}

// 7 = 8 - 1 and 13 = 16 - 4 + 1 leave partial products that are narrower than their subtractions; 3329 does not.
TEST(PqcGadgets, EveryProductModuloASmallModulusHasOneWitness) {
  for (const std::uint32_t q : {7U, 13U}) {
    const Bench bench(q);
    for (std::uint32_t a = 0; a < q; ++a) {
      for (std::uint32_t b = a; b < q; ++b) {
        // The right quotient is below q, since a * b is at most (q - 1)^2, so this loop meets it
        // once among the wrong ones.
        for (std::uint64_t quotient = 0; quotient < q; ++quotient) {
          ASSERT_EQ(bench.product_violation(a, b, quotient).empty(), quotient == a * b / q) << a << " * " << b;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zorvek::test
