#include "field/packed.h"

#include <gtest/gtest.h>

#include "base/check.h"
#include "definitions.h"
#include "field/packed_ntt.h"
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
    EXPECT_EQ(LaneMultiplier<F>(scalar) * word, scaled);
  }
}

TYPED_TEST(PackedWords, FinalLayerWritesEachLaneToItsStripe) {
  using F = TypeParam;
  constexpr std::size_t LANES = PackedLanes<F>::LANES;
  const struct {
    std::size_t words;
    std::size_t log_low;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {8, 1}, {22, 1}, {32, 2}, {64, 4}};
  Random random(2);
  for (const auto [count, log_low] : cases) {
    const LayerTwiddles<F> twiddles{random.vector<F>(std::size_t{1} << log_low), random.next<std::array<F, 64>>()};
    const auto words = random.vector<PackedLanes<F>>(count);
    const F base = random.next<F>();
    const std::size_t stride = 3 * count;
    std::vector<F> out = random.vector<F>(LANES * stride);

    std::vector<F> expected = out;
    for (std::size_t p = 0; p < count / 2; ++p) {
      F t = base + twiddles.low[p % twiddles.low.size()];
      for (std::size_t bit = log_low; bit < 8; ++bit) t += ((p >> bit) & 1) != 0 ? twiddles.high[bit + 1] : F{};
      for (std::size_t k = 0; k < LANES; ++k) {
        F* pair = &expected[2 * count + k * stride + 2 * p];
        pair[0] = words[2 * p].lane(k) + t * words[2 * p + 1].lane(k);
        pair[1] = pair[0] + words[2 * p + 1].lane(k);
      }
    }
    packed_ntt_final_layer<F>({twiddles, out, count, stride}, 2, words, base);
    EXPECT_EQ(out, expected) << count;
  }
}

TEST(PackedStripes, OverlapAndShortOutputsAreRefused) {
  const std::vector<PackedB32x4> words(32, PackedB32x4::one());
  const LayerTwiddles<B32> twiddles{{B32::one()}};
  std::vector<B32> out(128);
  EXPECT_THROW(unpack_transposed<B32>(words, out, 31), CheckFailure);
  EXPECT_THROW(unpack_transposed<B32>(words, std::span(out).first(127), 32), CheckFailure);
  EXPECT_THROW(packed_ntt_final_layer<B32>({twiddles, out, 32, 16}, 0, words, {}), CheckFailure);
  EXPECT_THROW(packed_ntt_final_layer<B32>({twiddles, out, 32, 32}, 1, words, {}), CheckFailure);
  EXPECT_THROW(packed_ntt_final_layer<B32>({twiddles, out, 32, 32}, 5, words, {}), CheckFailure);
  EXPECT_EQ(out, std::vector<B32>(128));
  unpack_transposed<B32>(words, out, 32);
  EXPECT_EQ(out, std::vector<B32>(128, B32::one()));
}

}  // namespace
}  // namespace zorvek::test
