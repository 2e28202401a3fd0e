/*
 * Tests the chiplet that multiplies transformed polynomials and adds up the products. A
 * ProductSpec names the labels of the factors, terms, outputs, optional seeds and optional copies;
 * the chiplet made from it fixes the rules, and poly_arith_witness fills the rows. The tests go
 * from refused specs through forged rows and kernel comparisons to proofs, the last of which joins
 * this chiplet to the transforms.
 */
#include "support/chiplets/poly_arith.h"

#include <gtest/gtest.h>

#include "support/chiplets/chiplet_checks.h"
#include "support/chiplets/ntt.h"
#include "support/verifier.h"

namespace zorvek::test {
namespace {

TEST(ProductSpec, RefusesListsThatDisagree) {
  const std::string empty = "product needs at least one output and one term";
  const std::string lengths = "product needs m[output][term] and one seed per output";
  const std::string repeated = "product uses a polynomial label twice";
  const struct {
    ProductSpec spec;
    // The fields are m[output][term], the terms, the outputs, the seeds and the copies. A case
    // breaks one rule, so the message shows which check refused it.
    std::string message;
  } cases[] = {
      {{{}, {1}, {}}, empty},
      {{{{}}, {}, {1}}, empty},
      {{{{1}}, {3}, {4, 5}}, lengths},
      {{{{1}, {2, 6}}, {3}, {4, 5}}, lengths},
      {{{{1}, {2}}, {3}, {4, 5}, PolyLabels{6}}, lengths},
      {{{{1}}, {2}, {3}, {}, PolyLabels{7, 8}}, "product copies each of its terms once"},
      {{{{1}}, {2}, {3}, PolyLabels{1}}, repeated},
      {{{{1}}, {2}, {3}, {}, PolyLabels{3}}, repeated},
      {{{{1}}, {2}, {2}}, repeated},
  };
  for (const auto& [spec, message] : cases) {
    const auto chiplet = PolyArithChiplet::create(spec);
    ASSERT_FALSE(chiplet.has_value()) << message;
    EXPECT_EQ(chiplet.error().text(), protocol_error("poly_arith_chiplet", message).error().text());
  }
  // With n factors, one shared term and n outputs, 32767 gives 2 * 32767 + 1 = 65535 labels, which
  // is the limit. A copy of the term would need one more.
  EXPECT_TRUE(common_term_product(32767, false).has_value());
  EXPECT_FALSE(common_term_product(32767, true).has_value());
}

// An honest witness would not notice if the selectors of these rules were never set.
TEST(PolyArithChiplet, RowsCannotChangeTheTermTheRegistersOrTheStartOfASum) {
  ProductSpec spec = common_term_product(2, false).value();
  const PolyArithChiplet chiplet = PolyArithChiplet::create(spec).value();
  Random random;
  Polys polys;
  for (const PolyLabel label : {1, 2, 3, 6, 7}) polys[label] = random_poly(random);
  const TableWitness honest = poly_arith_witness(chiplet, polys);
  const auto violation_with_another = [&](PolyLabel label) {
    Polys changed = polys;
    changed[label] = random_poly(random);
    // Two outputs share a term, so rows 2 and 3 belong to the same position. Taking row 3 from
    // another witness breaks the rules that tie it to row 2, though each witness is consistent by
    // itself.
    return first_violation(chiplet.definition, with_row_of(honest, poly_arith_witness(chiplet, changed), 3));
  };
  EXPECT_EQ(violation_with_another(3), "root 3382, row 2");  // "poly_arith_copy"
  EXPECT_EQ(violation_with_another(1), "root 3384, row 2");  // "poly_arith_reg"

  // The chiplet above was made before the seeds were set, so its sums must start from zero. This
  // witness starts them from polynomials 6 and 7, and the pinned columns are refilled so that
  // nothing but the start differs.
  spec.seeds = {6, 7};
  TableWitness seeded = poly_arith_witness(PolyArithChiplet::create(spec).value(), polys);
  fill_pinned_columns(chiplet.definition, seeded);
  EXPECT_EQ(first_violation(chiplet.definition, seeded), "root 3380, row 0");  // "poly_arith_acc"
}

TEST(PolyArithChiplet, KernelsEqualTheTrees) {
  for (std::size_t count = 2; count <= 5; ++count) {
    for (const bool with_copy : {false, true}) {
      const ChipletDef chiplet = poly_arith_chiplet_definition(count, with_copy).value();
      // Each output adds four roots, so two outputs give 3403 + 8 = 3411.
      EXPECT_EQ(roots_in_kernels(chiplet, 4), 3403 + 4 * count);
      EXPECT_EQ(evaluate_difference(chiplet, 4), "") << count << ", " << with_copy;
    }
  }
}

TEST(PolyArithChiplet, TransformsEqualTheTrees) {
  for (const auto& [count, rows] : {std::pair(2U, 4U), {5, 32}}) {
    ChipletDef chiplet = poly_arith_chiplet_definition(count, true).value();
    chiplet.fixed_columns.clear();
    for (const std::size_t round : {0U, 1U}) EXPECT_EQ(transform_difference(chiplet, rows, round), "") << rows;
  }
}

TEST(PolyArithChiplet, ProvesTheProductsAndNoOthersAt256Rows) {
  Statement statement = product_statement(2);
  EXPECT_EQ(kernel_proof_difference(statement), "");
  EXPECT_EQ(prove_and_verify(statement), "");
  TableWitness& host = statement.witness.main;
  // The host's last row is changed, so the check has to reach the end of the table.
  host.set_tower(4, 255, host.tower(4, 255) + TowerB256::one());
  EXPECT_TRUE(prove_and_verify(statement).starts_with("rejected: "));
}

TEST(HeavyPolyArithChiplet, ProvesProductsWithACopyAndInactiveRowsAt1024Rows) {
  // An output takes 128 rows, as two fill the 256 of the test above, so five fill 640 and leave
  // the rest of the 1024 inactive.
  const Statement statement = product_statement(5, true);
  EXPECT_EQ(kernel_proof_difference(statement), "");
  EXPECT_EQ(prove_and_verify(statement), "");
}

TEST(HeavyPolyArithChiplet, ProvesSumsOfProductsWithAndWithoutSeeds) {
  // Output 10 is 1 * 7 + 2 * 8 + 3 * 9 and output 11 is 4 * 7 + 5 * 8 + 6 * 9, by label. The
  // second statement starts these sums from 12 and 13 and copies each term once.
  ProductSpec spec{.m = {{1, 2, 3}, {4, 5, 6}}, .terms = {7, 8, 9}, .outputs = {10, 11}};
  EXPECT_EQ(prove_and_verify(product_statement(spec)), "");
  spec.seeds = {12, 13};
  spec.copies = {14, 15, 16};
  EXPECT_EQ(prove_and_verify(product_statement(spec)), "");
}

// The host sees no transformed polynomial: those pass from one chiplet to the other.
TEST(HeavyPolyArithChiplet, MultipliesInTheRingBetweenTransforms) {
  Random random;
  const Poly f = random_poly(random);
  const Poly g = random_poly(random);
  const NttChiplet transforms = ntt_chiplet(
      {TransformStep{.input = 1, .output = 3}, TransformStep{.input = 2, .output = 4}, TransformStep{{}, 5, 6, true}});
  const PolyArithChiplet product = PolyArithChiplet::create({{{3}}, {4}, {5}}).value();
  // The inverse transform reads polynomial 5 before the product chiplet has a witness, so the
  // product is worked out here first.
  Polys polys{{1, f}, {2, g}, {5, multiply_ntts(ntt(f), ntt(g))}};
  // This must come before poly_arith_witness: it adds the transforms 3 and 4, the factors of the
  // product, to polys.
  TableWitness transforms_witness = ntt_witness(transforms, polys);

  Statement statement = coef_statement({transforms.definition, product.definition},
                                       {std::move(transforms_witness), poly_arith_witness(product, polys)},
                                       {{1, f}, {2, g}, {6, schoolbook_product(f, g)}});
  statement.config = config_100_bits(true);
  EXPECT_EQ(prove_and_verify(statement), "");
}

}  // namespace
}  // namespace zorvek::test
