/*
 * Compares the weights that a skip point gives to rows with ones built from plain Lagrange and eq
 * tables. One challenge covers the first k variables at once and each later one covers a single
 * variable, so row weights are a tensor product of the two parts. The last test pins the errors
 * for lengths that do not fit.
 */
#include "skip/skip_weights.h"

#include <gtest/gtest.h>

#include "field/sequences.h"
#include "poly/eq_table.h"
#include "skip/lagrange.h"
#include "support/random.h"

namespace zorvek {
namespace {

TEST(SkipWeights, AreLagrangeWeightsOnAndOffTheDomain) {
  test::Random random(1);
  for (const SkipPlan plan : {SkipPlan{4, 1, SkipLane::B8}, {4, 3, SkipLane::B8}, {5, 5, SkipLane::B16}}) {
    const SkipDomain domain = SkipDomain::create(plan).value();
    const test::PlainLagrange block(domain.points().first(plan.block_size()));
    const test::PlainLagrange whole(domain.points());
    // Point 3 lies in the block, where the weights must be a one and zeros; a formula that divides
    // by r minus a point breaks down there.
    for (const B256& r : {random.b256(), domain.points()[3], domain.points().back()}) {
      EXPECT_EQ(skip_lagrange_weights(domain, r), block.weights(r));
      EXPECT_EQ(skip_lagrange_weights_at(domain, r), whole.weights(r));
    }
  }
}

TEST(SkipWeights, EveryViewOfAPointGivesTheSameRowWeights) {
  constexpr std::size_t NUM_VARS = 7;
  test::Random random(2);
  for (const SkipPlan plan : {SkipPlan{}, {4, 3, SkipLane::B8}, {7, 2, SkipLane::B16}}) {
    // The skip challenge comes first and replaces k coordinates: {4, 3} takes 7 - 4 + 1 = 4
    // challenges, and {7, 2} only the skip challenge.
    const std::vector<B256> challenges = random.vector<B256>(NUM_VARS - plan.k + (plan.skips() ? 1 : 0));
    const std::vector<B256> block = plan.skips()
                                        ? skip_lagrange_weights(SkipDomain::create(plan).value(), challenges[0])
                                        : std::vector{B256::one()};
    const std::vector<B256> expected = tensor_product(eq_table(std::span(challenges).last(NUM_VARS - plan.k)), block);

    const SkipPointWeights point = skip_point_weights(plan, challenges).value();
    ASSERT_EQ(point.num_vars(), NUM_VARS);
    B256 sum = B256::zero();
    for (std::size_t row = 0; row < expected.size(); ++row) {
      ASSERT_EQ(point.row_weight(row), expected[row]);
      sum += expected[row];
    }
    EXPECT_EQ(point.sum, sum);

    const std::vector<B256> q = random.vector<B256>(NUM_VARS);
    EXPECT_EQ(eq_skip_point_weights(point, q).value(), dot_product(eq_table(q), expected));

    // The block weights are no tensor product of single variables, so a split may regroup only the
    // variables after the block, and starts at k.
    for (std::size_t split = plan.k; split <= NUM_VARS; ++split) {
      const SplitEqWeights halves = split_eq_weights(point, split).value();
      EXPECT_EQ(halves.low.size(), std::size_t{1} << split);
      EXPECT_EQ(tensor_product(halves.high, halves.low), expected);
    }
  }
}

TEST(SkipWeights, RefuseMismatchedLengths) {
  const SkipPlan plan{4, 2, SkipLane::B8};
  const std::vector<B256> three = test::Random(3).vector<B256>(3);
  const SkipPointWeights point = skip_point_weights(plan, three).value();
  const auto message = [](const auto& result) { return result ? "" : result.error().text(); };
  EXPECT_EQ(message(skip_point_weights(plan, {})),
            "Protocol error (skip): skipped sumcheck ended without its skip challenge");
  EXPECT_EQ(message(eq_skip_point_weights(point, three)),
            "Protocol error (skip): eq point and skip point differ in variables");
  // Three challenges under k = 4 stand for 4 + 2 = 6 variables, so 3 cuts the block and 7 passes
  // the end. Both give the same error.
  for (const std::size_t split : {3, 7}) {
    EXPECT_EQ(message(split_eq_weights(point, split)),
              "Protocol error (skip): weight split falls inside the skip block");
  }
}

}  // namespace
}  // namespace zorvek
