/*
 * Tests the additive transform and the basis that defines its evaluation points. The basis is
 * checked first as a chain under x^2 + x and against a few fixed values. Forward transforms are
 * then compared with a direct recursive evaluation at shift + cantor_point(i), and the inverse has
 * to restore the coefficients. A last test compares the padded transform with the plain one on
 * input filled up with zeros.
 */
#include "encoding/additive_ntt.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/bits.h"
#include "encoding/cantor_basis.h"
#include "field/tower.h"
#include "platform/worker_pool.h"
#include "support/random.h"

namespace zorvek {
namespace {

// The sum of coefficients[j] X_j(x). The upper half of the basis is the lower half times the top s_k(x).
template <class F>
F evaluate(std::span<const F> coefficients, const F& x) {
  // With r(k) for repeated_squaring(x, k), four coefficients unfold to c0 + r(0) c1 + r(1) (c2 +
  // r(0) c3). The length must be a power of two.
  if (coefficients.size() == 1) return coefficients[0];
  const std::size_t half = coefficients.size() / 2;
  return evaluate(coefficients.first(half), x) +
         repeated_squaring(x, log2_exact(half)) * evaluate(coefficients.last(half), x);
}

template <class F>
void expect_cantor_chain(std::size_t dimension) {
  const std::span<const F> basis = cantor_basis<F>();
  ASSERT_EQ(basis.size(), dimension);
  EXPECT_EQ(basis[0], F::one());
  for (std::size_t i = 1; i < dimension; ++i) {
    // In characteristic 2, b and b + 1 have the same b^2 + b, so this relation leaves two
    // candidates; the check of bit 0 below settles which one is meant.
    EXPECT_EQ(square(basis[i]) + basis[i], basis[i - 1]) << i;
    EXPECT_EQ(B256(lift(basis[i])), cantor_basis<B256>()[i]) << i;
    EXPECT_FALSE(to_tower(lift(basis[i])).bit(0)) << i;
  }
}

TEST(CantorBasis, IsOneChainInEveryField) {
  expect_cantor_chain<B8>(8);
  expect_cantor_chain<B16>(16);
  expect_cantor_chain<B32>(32);
  expect_cantor_chain<B64>(64);
  expect_cantor_chain<B128>(64);
  EXPECT_EQ(cantor_basis<B32>()[1].value, 0x54fd1265U);
  EXPECT_EQ(cantor_basis<B128>()[1], B128(0x676aac9fa4b20b09, 0x295ac0b1f4731af9));
  EXPECT_EQ(to_tower(cantor_basis<B64>()[63]), 0x8456c9c2e915c086U);
  // Bits 1 and 3 are set, so the point is the sum of basis elements 1 and 3.
  EXPECT_EQ(cantor_point<B32>(0b1010).value, 0x54fd1265U ^ 0xbaa88a9fU);
}

template <class F>
void expect_transforms(std::size_t log_len, const F& shift) {
  SCOPED_TRACE(log_len);
  test::Random random(log_len);
  const std::vector<F> coefficients = random.vector<F>(pow2(log_len));
  std::vector<F> words = coefficients;
  AdditiveNtt<F>::forward(words, shift);
  // Up to 2^7 words each position is checked. Longer transforms are sampled at six random
  // positions, as each direct evaluation walks all coefficients.
  for (std::size_t sample = 0; sample < (log_len < 8 ? words.size() : 6); ++sample) {
    const std::size_t i = log_len < 8 ? sample : random.below(words.size());
    ASSERT_EQ(words[i], evaluate<F>(coefficients, shift + cantor_point<F>(i))) << i;
  }
  AdditiveNtt<F>::inverse(words, shift);
  EXPECT_TRUE(words == coefficients);
}

template <class F>
class AdditiveNttIn : public testing::Test {};
using Fields = testing::Types<B32, B64, B128, B256>;
TYPED_TEST_SUITE(AdditiveNttIn, Fields);

// 2^12 words have one layer above a chunk, and 2^17 two groups of layers and several tasks.
TYPED_TEST(AdditiveNttIn, EvaluatesAndInterpolates) {
  WorkerPool(3).run([] {
    for (const std::size_t log_len : {0, 1, 2, 3, 6, 11, 12}) {
      expect_transforms(log_len, test::Random(1).next<TypeParam>());
      expect_transforms(log_len, TypeParam{});
    }
    expect_transforms(17, cantor_point<TypeParam>(pow2(18)));
  });
}

TYPED_TEST(AdditiveNttIn, IgnoresTheWordsPastTheCoefficients) {
  test::Random random(2);
  const auto shift = random.next<TypeParam>();
  for (const std::size_t count : {0, 1, 5, 16, 33, 64}) {
    // The words from count on are left random on purpose; forward_padded must give the same result
    // as if they were zero, even for count 0.
    std::vector<TypeParam> words = random.vector<TypeParam>(64);
    std::vector<TypeParam> expected(words.begin(), words.begin() + count);
    expected.resize(words.size(), TypeParam{});
    AdditiveNtt<TypeParam>::forward(expected, shift);
    AdditiveNtt<TypeParam>::forward_padded(words, count, shift);
    EXPECT_TRUE(words == expected) << count;
  }
}

}  // namespace
}  // namespace zorvek
