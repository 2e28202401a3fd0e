/*
 * Checks that packed words multiply lane by lane, as the slow product does on single values, for
 * word times word and scalar times word.
 */
#include "field/packed.h"

#include <gtest/gtest.h>

#include "definitions.h"
#include "support/random.h"

namespace zorvek::test {
namespace {

template <typename F>
class PackedWords : public testing::Test {};
using LaneFields = testing::Types<B8, B16, B32, B64, B128>;
TYPED_TEST_SUITE(PackedWords, LaneFields);

TYPED_TEST(PackedWords, MultiplyLaneByLane) {
  using F = TypeParam;
  using Word = PackedLanes<F>;
  Random random(1);
  for (int trial = 0; trial < 64; ++trial) {
    const auto a = random.vector<F>(Word::LANES);
    const auto b = random.vector<F>(Word::LANES);
    const F scalar = random.next<F>();
    const Word word = Word::load(b.data());
    std::vector<F> products(Word::LANES);
    (Word::load(a.data()) * word).store(products.data());
    const Word scaled = scalar * word;
    for (std::size_t k = 0; k < Word::LANES; ++k) {
      EXPECT_EQ(products[k], slow_product(a[k], b[k]));
      EXPECT_EQ(scaled.lane(k), slow_product(scalar, b[k]));
    }
    // The products by the plain scalar were checked against the oracle above, so comparing whole
    // words is enough to cover the prepared multiplier too.
    EXPECT_EQ(LaneMultiplier<F>(scalar) * word, scaled);
  }
}

}  // namespace
}  // namespace zorvek::test
