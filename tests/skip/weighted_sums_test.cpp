/*
 * Checks the batched sums of weights times field values or single bits against one-at-a-time
 * loops, with counts from zero up to several hundred.
 */
#include "skip/weighted_sums.h"

#include <gtest/gtest.h>

#include "field/lane.h"
#include "support/random.h"

namespace zorvek {
namespace {

template <class F>
void check_against_products() {
  constexpr std::size_t POINTS = 6;
  test::Random random(F::BITS);
  for (const std::size_t count : {0, 1, 40, 700}) {  // by products, and at the end by buckets
    const std::vector<B256> weights = random.vector<B256>(count);
    const std::vector<F> values = random.vector<F>(count * POINTS);
    // The output starts random because the sums are added to what it holds; with no weights it
    // must stay as it was.
    std::vector<B256> out = random.vector<B256>(POINTS);
    std::vector<B256> expected = out;
    // Values lie weight by weight, six points each: value 13 belongs to weight 2 and point 1.
    for (std::size_t i = 0; i < values.size(); ++i) expected[i % POINTS] += weights[i / POINTS] * lift(values[i]);
    add_weighted_sums<F>(weights, values, out);
    EXPECT_EQ(out, expected) << count << " weights, " << F::BITS << " bits";
  }
}

TEST(WeightedSums, EqualOneProductAValue) {
  check_against_products<B8>();
  check_against_products<B16>();
  check_against_products<B64>();
}

TEST(WeightedSums, OfBitsAddTheWeightsOfTheSetOnes) {
  test::Random random(1);
  for (const std::size_t count : {0, 40, 700}) {
    for (const std::size_t points : {1, 12, 64}) {
      const std::vector<B256> weights = random.vector<B256>(count);
      const std::vector<std::uint64_t> planes = random.vector<std::uint64_t>(count);
      std::vector<B256> out = random.vector<B256>(points);
      std::vector<B256> expected = out;
      // Bit p of word i decides whether weight i enters sum p. With 12 points, i = 30 reads bit 6
      // of word 2, and the random bits from 12 up must have no effect.
      for (std::size_t i = 0; i < count * points; ++i) {
        if (((planes[i / points] >> (i % points)) & 1) != 0) expected[i % points] += weights[i / points];
      }
      add_weighted_bits(weights, planes, out);
      EXPECT_EQ(out, expected) << count << " weights, " << points << " points";
    }
  }
}

}  // namespace
}  // namespace zorvek
