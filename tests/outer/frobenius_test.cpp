/*
 * Checks the fast routines for linearized polynomials, whose terms are c_j * v^(2^j) for j below
 * 256, against plain sums over those powers. The powers come from orbit, by repeated squaring, and
 * each test adds them up in the way that defines the result it expects.
 */
#include "outer/frobenius.h"

#include <gtest/gtest.h>

#include "claims/batch/lane_mix.h"
#include "poly/eq_table.h"
#include "support/random.h"

namespace zorvek::test {
namespace {

// v, v^2, v^4, ...
std::vector<B256> orbit(B256 v) {
  std::vector<B256> powers;
  for (std::size_t j = 0; j < 256; ++j, v = square(v)) powers.push_back(v);
  return powers;
}

TEST(Frobenius, TheLaneMixPolynomialIsItsDefiningSumAndGivesTheMix) {
  Random random(1);
  const auto rmix = random.vector<TowerB256>(LANE_MIX_CHALLENGES);
  for (const ColumnType type : std::span(COLUMN_TYPES).first(5)) {
    SCOPED_TRACE(column_type_bits(type));
    const std::vector<B256> map = lane_mix_polynomial(type, rmix);

    // Coefficient j is the sum over m of the dual element m times table[m]^(2^j).
    std::vector<B256> expected(256, B256::zero());
    const auto table = packed_eq_table(type, rmix);
    for (std::size_t m = 0; m < 256; ++m) {
      const B256 dual = dual_basis_element(m);
      const std::vector<B256> powers = orbit(from_tower(table[m]));
      for (std::size_t j = 0; j < 256; ++j) expected[j] += dual * powers[j];
    }
    EXPECT_TRUE(map == expected);

    const B256 v = random.b256();
    B256 horner = B256::zero();
    // Squaring distributes over sums here, so term j ends up as (map[j] * v)^(2^(256 - j)): term
    // 255 is squared once, term 1 255 times. Term 0 would be squared 256 times, which gives it
    // back unchanged, so it is added outside the loop.
    for (std::size_t j = 1; j < 256; ++j) horner = square(horner + map[j] * v);
    EXPECT_EQ(map[0] * v + horner, LaneMix(type, rmix)(v));
  }
}

TEST(Frobenius, MapRowsAreThePolynomialAtTheBasis) {
  Random random(2);
  std::vector<B256> coefficients = random.vector<B256>(256);
  for (const std::size_t j : {0, 5, 133, 140}) coefficients[j] = B256::zero();
  const std::vector<B256> rows = linearized_map_rows(coefficients);
  for (const std::size_t u : {0, 1, 63, 64, 127, 128, 200, 255}) {
    // The bits of the unit are taken as they stand, not converted by from_tower as in the test
    // above.
    const std::vector<B256> powers = orbit(std::bit_cast<B256>(TowerB256::unit(u)));
    B256 expected = B256::zero();
    for (std::size_t j = 0; j < 256; ++j) expected += coefficients[j] * powers[j];
    EXPECT_EQ(rows[u], expected) << u;
  }
}

TEST(Frobenius, SumsEqualTheSumsOfPowers) {
  Random random(3);
  const auto values = random.vector<B256>(40);
  const auto weights = random.vector<B256>(40);
  for (const std::size_t step : {1, 8, 64}) {
    SecretVector<B256> expected(256, B256::zero());
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::vector<B256> powers = orbit(weights[i]);
      // Entries between the multiples of step stay zero, and the result must have zeros there too.
      // With step 64 only 0, 64, 128 and 192 are filled.
      for (std::size_t j = 0; j < 256; j += step) expected[j] += values[i] * powers[j];
    }
    FrobeniusSums sums;
    for (std::size_t i = 0; i < values.size(); ++i) sums.add(values[i], weights[i]);
    EXPECT_TRUE(std::move(sums).sums(step) == expected) << step;
  }
}

}  // namespace
}  // namespace zorvek::test
