/*
 * Checks the change between polynomial and tower coordinates and the arithmetic built on it. The
 * basis tables are tied to pinned rows and to powers of one element, then the conversions are tied
 * to the tables. Later tests rely on those conversions to compare products, inverses, subfields,
 * the dual basis and linear maps with slow computations.
 */
#include "field/tower.h"

#include <gtest/gtest.h>

#include "definitions.h"
#include "support/random.h"

namespace zorvek::test {
namespace {

TEST(Tower, KnownRows) {
  // Bit 125 is the constant that the slow TowerB256 product multiplies its top part by,
  // 0x2000000000000000 in the upper word, so it must map to B256_ALPHA.
  EXPECT_EQ(TOWER_TO_POLYNOMIAL[125], B256_ALPHA);
  EXPECT_EQ(TOWER_TO_POLYNOMIAL[127], B128(0xe03b8e06c43e7d5f, 0x6eb6e127845ac2c1));
  EXPECT_EQ(POLYNOMIAL_TO_TOWER[127], (TowerB128{{0xac285c086925fa5e, 0x2b646d648858b8a7}}));

  const TowerB128 x{{0xF12F19F0E44DFC3A, 0x09F010715928B997}};
  TowerB128 power = TowerB128::from_integer(1);
  // Row i must be x^i, which makes the basis change respect products and not just sums.
  for (const TowerB128& row : POLYNOMIAL_TO_TOWER) {
    EXPECT_EQ(row, power);
    power = slow_product(power, x);
  }
}

TEST(Tower, BasisChangesFollowTheirRows) {
  for (std::size_t i = 0; i < 128; ++i) {
    const Wide unit = Wide{1} << i;
    EXPECT_EQ(to_tower(std::bit_cast<B128>(unit)), POLYNOMIAL_TO_TOWER[i]);
    EXPECT_EQ(from_tower(std::bit_cast<TowerB128>(unit)), TOWER_TO_POLYNOMIAL[i]);
    EXPECT_EQ(from_tower(POLYNOMIAL_TO_TOWER[i]), std::bit_cast<B128>(unit));
  }
}

TEST(Tower, ListsConvertLikeSingleValues) {
  Random random(1);
  for (const std::size_t count : {0, 1, 8, 21}) {
    const auto values = random.vector<B256>(count);
    const std::vector<TowerB256> coordinates = to_tower(values);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(coordinates[i], to_tower(values[i]));
    EXPECT_EQ(from_tower(coordinates), values);
  }
}

TEST(Tower, ArithmeticAgreesWithTheRecursiveProduct) {
  Random random(2);
  for (int trial = 0; trial < 16; ++trial) {
    const auto [a, b] = random.next<std::array<TowerB256, 2>>();
    EXPECT_EQ(tower_mul(a, b), slow_product(a, b));
    EXPECT_EQ(tower_mul(a.lo(), b.lo()), slow_product(a.lo(), b.lo()));
    EXPECT_EQ(slow_product(a, tower_invert(a)), TowerB256::one());
    EXPECT_EQ(slow_product(a.lo(), tower_invert(a.lo())), TowerB128::from_integer(1));
  }
  // With X for bit 8, X^2 = X + 0x20, so X(X + 1) = 0x20. The inverse of 0x20 among the bytes is
  // 0x3A, hence X has the inverse 0x3A(X + 1), which is 0x3A3A.
  EXPECT_EQ(tower_invert(TowerB256::from_integer(0x100)), TowerB256::from_integer(0x3A3A));
  EXPECT_EQ(tower_invert(TowerB256::zero()), TowerB256::zero());
}

TEST(Tower, ShortcutsTakeTheLeftFactorInTowerCoordinates) {
  const B256 right = Random(3).b256();
  for (const TowerB256& left : {TowerB256::zero(), TowerB256::one(), TowerB256::unit(1), TowerB256{{1, 0, 0, 1}}}) {
    EXPECT_EQ(mul_with_shortcuts(left, right), from_tower(slow_product(left, to_tower(right))));
  }
}

TEST(Tower, SubfieldsArePrefixes) {
  for (const std::size_t bits : {1, 8, 16, 32, 64, 128, 256}) {
    for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(TowerB256::unit(i).in_subfield(bits), i < bits);
  }
  EXPECT_EQ(to_tower(tower_unit_element(4, 5)), TowerB256::unit(160));
  EXPECT_EQ(tower_unit_element(16, 1), PLANE_BASIS[1]);
}

TEST(Tower, DualBasisReadsCoordinatesThroughTheTrace) {
  const B256 value = Random(4).b256();
  const TowerB256 coordinates = to_tower(value);
  B256 rebuilt{};
  for (std::size_t d = 0; d < 256; ++d) {
    // The trace of value times dual element d is coordinate d, as zero or one of the field.
    EXPECT_EQ(slow_trace(dual_basis_element(d) * value), coordinates.bit(d) ? B256::one() : B256::zero()) << d;
    if (coordinates.bit(d)) rebuilt += tower_basis_element<B256>(d);
  }
  EXPECT_EQ(rebuilt, value);
}

TEST(Tower, LinearizedImagesGiveTheSameMapOnPolynomialForms) {
  Random random(5);
  // 7 ends inside a byte and 130 is 16 bytes and two bits; coordinates without a vector add
  // nothing.
  for (const std::size_t count : {0, 7, 130, 256}) {
    const auto vectors = random.vector<B256>(count);
    const B256 value = random.b256();
    B256 expected{};
    for (std::size_t i = 0; i < count; ++i) expected += to_tower(value).bit(i) ? vectors[i] : B256{};
    const auto table = std::make_unique<ByteTable<B256, 32>>(linearized_basis_images(vectors));
    // The table reads the bytes of the polynomial form, while expected picks vectors by tower
    // bits, so the images must already include the basis change.
    EXPECT_EQ(table->apply(&value), expected) << count;
  }
}

TEST(Tower, RepeatedSquaringVanishesOnSubfields) {
  EXPECT_EQ(repeated_squaring(PLANE_BASIS[1], 1), B256(B256_ALPHA));
  // The first 16 elements of a Cantor basis span GF(2^16).
  EXPECT_TRUE(repeated_squaring(tower_basis_element<B256>(15), 16).is_zero());
  // Sixteen squarings fix exactly the elements of GF(2^16), and basis element 16 is the first
  // outside it.
  EXPECT_FALSE(repeated_squaring(tower_basis_element<B256>(16), 16).is_zero());
}

}  // namespace
}  // namespace zorvek::test
