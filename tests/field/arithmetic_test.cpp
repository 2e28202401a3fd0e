// B128 and B256: every way to multiply, against shift and XOR.
#include <gtest/gtest.h>

#include "base/check.h"
#include "definitions.h"
#include "field/bytes.h"
#include "field/sequences.h"
#include "support/random.h"

namespace zorvek::test {
namespace {

// Zero, one, the values that overflow most, and random ones.
std::vector<B256> samples() {
  // TOP has only the coefficient of x^127 set and FULL has all 128, so their products reach the
  // highest degrees before reduction.
  constexpr B128 TOP{0, std::uint64_t{1} << 63};
  constexpr B128 FULL{~std::uint64_t{0}, ~std::uint64_t{0}};
  std::vector<B256> values = Random(1).vector<B256>(12);
  values.insert(values.end(), {B256::zero(), B256::one(), PLANE_BASIS[1], {TOP, TOP}, {FULL, FULL}, {TOP, FULL}});
  return values;
}

TEST(WideFields, DefiningRelations) {
  // x^127 times x is x^128, which reduces to 0x87, that is x^7 + x^2 + x + 1.
  EXPECT_EQ(B128(0, std::uint64_t{1} << 63) * B128(2, 0), B128(0x87, 0));
  // The second basis element X satisfies X^2 = X + B256_ALPHA. The trace of one checked below is
  // what makes that polynomial irreducible over B128, and so B256 a field.
  EXPECT_EQ(square(PLANE_BASIS[1]), B256(B256_ALPHA, B128::one()));
  EXPECT_EQ(slow_trace(B256_ALPHA), B128::one());
  EXPECT_FALSE(B256(B128::one(), B128(0, 1)).is_one());
}

TEST(WideFields, EveryFormOfTheProduct) {
  for (const B256& a : samples()) {
    EXPECT_EQ(square(a), slow_product(a, a));
    for (const B256& b : samples()) {
      EXPECT_EQ(a.lo * b.hi, slow_product(a.lo, b.hi));
      EXPECT_EQ(a * b, slow_product(a, b));
      EXPECT_EQ(B256Multiplier(a) * b, slow_product(a, b));
      // Widening a.lo with a zero high half gives the reference for the three mixed forms below.
      const B256 mixed = slow_product(B256(a.lo), b);
      EXPECT_EQ(a.lo * b, mixed);
      EXPECT_EQ(B128Multiplier(a.lo) * b, mixed);
      EXPECT_EQ(B256Multiplier(b) * a.lo, mixed);
    }
  }
}

TEST(WideFields, AccumulatorsMixProductsValuesAndOtherSums) {
  const auto [a, b, c, d, e] = Random(2).next<std::array<B256, 5>>();
  B256Accumulator full;
  full.add_product(a, b);
  full.add(c);
  // The copy carries a * b + c with it, which matters for the sum below.
  B256Accumulator other = full;
  other.add_product(d.lo, e);
  other.add_product(d, a);
  EXPECT_EQ(full.reduce(), a * b + c);
  // Both accumulators contain a * b + c, which cancels in characteristic 2 and leaves only the two
  // products added to the copy. It also shows that reduce leaves the accumulator usable.
  full += other;
  EXPECT_EQ(full.reduce(), d.lo * e + d * a);

  MixedAccumulator mixed;
  MixedAccumulator more;
  mixed.add_product(a.lo, b);
  more.add(c);
  more.add_product(d, e.hi);
  mixed += more;
  EXPECT_EQ(mixed.reduce(), a.lo * b + c + d * e.hi);
}

TEST(WideFields, InversesAndPowers) {
  for (const B256& a : samples()) {
    // inverse maps zero to zero and needs no check by the caller, whereas invert, tested below,
    // returns an empty result for zero.
    EXPECT_EQ(a.hi * inverse(a.hi), a.hi.is_zero() ? B128::zero() : B128::one());
    EXPECT_EQ(pow(a, 0), B256::one());
    EXPECT_EQ(pow(a, 6), a * a * a * a * a * a);
    if (!a.is_zero()) {
      EXPECT_EQ(a * a.invert().value(), B256::one());
    }
  }
  EXPECT_EQ(inverse(B256::zero()), B256::zero());
  EXPECT_FALSE(B256::zero().invert());
}

// Gives a value that is zero in one half only, to catch a zero test that looks at just that half.
B128 low_half_cleared(B128 value) { return {0, value.high()}; }
B256 low_half_cleared(const B256& value) { return {B128::zero(), value.hi}; }

template <typename F>
void check_batch_invert() {
  Random random(3);
  for (const std::size_t count : {0, 1, 3, 4, 5, 23}) {
    // With count 0 there is no place for a zero, so both rounds run without one.
    for (const bool with_zero : {false, count != 0}) {
      std::vector<F> values = random.vector<F>(count);
      // From two values on, index 0 is kept for the half-zero value and the zero goes elsewhere:
      // with 5 values it lands at 1 to 4. A single value is itself replaced by zero.
      const std::size_t free = count > 1 ? 1 : 0;
      if (free != 0) values[0] = low_half_cleared(values[0]);  // no zero, though half of it is
      if (with_zero) values[free + random.below(count - free)] = F::zero();
      std::vector<F> inverses = values;
      // Returns false as soon as the input has a zero, yet the other entries must still be
      // inverted and the zero left as it is.
      EXPECT_EQ(batch_invert(inverses), !with_zero);
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(inverses[i], inverse(values[i])) << i << " of " << count;
    }
  }
}

TEST(Sequences, BatchInversionLeavesZerosAlone) {
  check_batch_invert<B128>();
  check_batch_invert<B256>();
}

TEST(Sequences, DotProducts) {
  Random random(4);
  const auto a = random.vector<B128>(9);
  const auto b = random.vector<B128>(9);
  const auto c = random.vector<B256>(9);
  const auto d = random.vector<B256>(9);
  B128 narrow{};
  B256 mixed{};
  B256 full{};
  for (std::size_t i = 0; i < a.size(); ++i) {
    narrow += a[i] * b[i];
    mixed += a[i] * c[i];
    full += c[i] * d[i];
  }
  EXPECT_EQ(dot_product(a, b), narrow);
  EXPECT_EQ(dot_product(a, c), mixed);
  EXPECT_EQ(dot_product(c, d), full);
  // Lengths of 9 and 8 must raise a failure, not be cut to the shorter one.
  EXPECT_THROW(dot_product(c, std::span(d).first(8)), CheckFailure);
}

TEST(Sequences, Orders) {
  const auto [a, b, c, x, y] = Random(5).next<std::array<B256, 5>>();
  // The sequence starts with a itself, not with a * x.
  EXPECT_EQ(geometric_sequence(a, x, 3), (std::vector{a, a * x, a * x * x}));
  // The second factor runs fastest: entry 2 * i + j is the product of element i of the first and
  // element j of the second.
  EXPECT_EQ(tensor_product(std::array{a, b, c}, std::array{x, y}),
            (std::vector{a * x, a * y, b * x, b * y, c * x, c * y}));
}

TEST(FieldBytes, LittleEndianLowHalfFirst) {
  // One byte more than a B256 needs, so that a read can also start at an odd offset.
  std::array<std::uint8_t, 33> bytes{};
  for (std::uint8_t i = 0; i < bytes.size(); ++i) bytes[i] = i;
  const B256 value{{0x0706050403020100, 0x0F0E0D0C0B0A0908}, {0x1716151413121110, 0x1F1E1D1C1B1A1918}};
  EXPECT_EQ(deserialize<B256>(bytes), value);
  // Bytes 1 and 2 hold 01 and 02, and the first is the low one, which gives 0x0201.
  EXPECT_EQ(deserialize<B16>(std::span(bytes).subspan(1, 2)), B16{0x0201});
  // One byte short of a B256, so the result must be empty.
  EXPECT_FALSE(deserialize<B256>(std::span(bytes).first(31)));
  EXPECT_TRUE(std::ranges::equal(serialize(value), std::span(bytes).first(32)));
}

}  // namespace
}  // namespace zorvek::test
