/*
 * Holds SkipDomain to definitions computed here: its points to the span of a basis written out
 * below, its refusals to exact messages, and extend to direct evaluation of a polynomial at the
 * points. A plan {k, m} gives m cosets of 2^k points, stored coset by coset, and the tests rely on
 * that order.
 */
#include "skip/skip_domain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "field/lane.h"
#include "support/random.h"

namespace zorvek {
namespace {

TEST(SkipDomain, PointsAreTheCantorSpanInEitherLane) {
  constexpr std::array<std::uint8_t, 8> NARROW{0x01, 0xBD, 0xE0, 0x50, 0xA3, 0x49, 0xB4, 0xDA};
  constexpr std::array<std::uint16_t, 11> WIDE{0x0001, 0x0732, 0x88AD, 0xA785, 0xB7ED, 0xB189,
                                               0x47A9, 0xF18F, 0xCB90, 0xA227, 0x3B60};
  const auto check = [&]<class F>(const SkipPlan& plan, const auto& basis, F) {
    const SkipDomain domain = SkipDomain::create(plan).value();
    ASSERT_EQ(domain.points().size(), plan.m << plan.k);
    for (std::size_t i = 0; i < domain.points().size(); ++i) {
      ASSERT_EQ(domain.points()[i], B256(lift(F{apply_rows(basis, i)}))) << i;
    }
  };
  // 4 * 64 = 256 points use up B8 and all 8 basis elements; 15 * 128 = 1920 points need 11.
  check({6, 4, SkipLane::B8}, NARROW, B8{});
  check({4, 3, SkipLane::B8}, NARROW, B8{});
  check({7, 15, SkipLane::B16}, WIDE, B16{});
}

TEST(SkipDomain, RefusesPlansThatItCannotHold) {
  constexpr auto NO_BASIS = "Protocol error (skip): lane field has no Cantor basis of the skip's dimension";
  // Two plans are too large: 5 * 64 = 320 points for the 256 elements of B8, and 513 * 128 = 65664
  // for the 65536 of B16.
  const struct {
    SkipPlan plan;
    const char* message;
  } cases[] = {
      {{0, 0, SkipLane::B8}, NO_BASIS},
      {{6, 5, SkipLane::B8}, NO_BASIS},
      {{7, 513, SkipLane::B16}, NO_BASIS},
      {{3, 0, SkipLane::B8}, "Protocol error (skip): skip domain does not fit its lane field"},
      {{0, 2, SkipLane::B8}, "Invariant violation: skip domain needs a skip and a basis spanning it"},
  };
  for (const auto& [plan, message] : cases) {
    const Result<SkipDomain> domain = SkipDomain::create(plan);
    ASSERT_FALSE(domain);
    EXPECT_EQ(domain.error().text(), message);
  }
}

TEST(SkipDomain, ExtendsAPolynomialFromItsFirstCosets) {
  test::Random random(1);
  const SkipPlan plan{4, 6, SkipLane::B16};
  const SkipDomain domain = SkipDomain::create(plan).value();
  for (std::size_t known = 1; known <= plan.m; ++known) {
    // known * 2^k coefficients keep the degree below the number of known values, which therefore
    // fix the polynomial.
    const std::vector<B256> coefficients = random.vector<B256>(known << plan.k);
    std::vector<B256> expected;
    for (const B256& x : domain.points()) {
      B256 value = B256::zero();
      for (const B256& coefficient : coefficients) value = value * x + coefficient;
      expected.push_back(value);
    }
    for (std::size_t cosets = known; cosets <= plan.m; ++cosets) {
      // Noise past the known prefix shows up if extend leaves it in place or reads it.
      std::vector<B256> values = random.vector<B256>(cosets << plan.k);
      std::copy_n(expected.begin(), known << plan.k, values.begin());
      domain.extend(values, known);
      EXPECT_TRUE(std::equal(values.begin(), values.end(), expected.begin())) << known << " to " << cosets;
    }
  }
}

}  // namespace
}  // namespace zorvek
