/*
 * Evaluates random polynomials at lists of nodes, interpolates from those values and compares the
 * result with direct evaluation. The node lists cover cosets of subspaces, one list that is almost
 * made of cosets, and the standard round points, for which the shorter round interface is tested
 * too.
 */
#include "poly/interpolation.h"

#include <gtest/gtest.h>

#include "base/check.h"
#include "field/tower.h"
#include "support/random.h"

namespace zorvek {
namespace {

// Takes the highest coefficient first: {a, b, c} gives (a * t + b) * t + c. An empty list gives
// zero.
B256 horner(std::span<const B256> coefficients, const B256& t) {
  B256 value = B256::zero();
  for (const B256& coefficient : coefficients) value = value * t + coefficient;
  return value;
}

// Nodes i = shifts[i / 2^k] + (the combination of k fixed elements that the low bits of i select).
std::vector<B256> cosets(std::size_t k, std::size_t count, test::Random& random) {
  std::vector<B256> subspace{B256::zero()};
  for (const B256& element : random.vector<B256>(k)) {
    // The size is read before the loop because push_back grows the vector: {0} becomes {0, a},
    // then {0, a, b, a + b}.
    for (std::size_t i = 0, size = subspace.size(); i < size; ++i) subspace.push_back(subspace[i] + element);
  }
  std::vector<B256> nodes;
  for (const B256& shift : random.vector<B256>(count)) {
    for (const B256& point : subspace) nodes.push_back(shift + point);
  }
  return nodes;
}

TEST(Interpolation, RecoversPolynomialsOnAndOffTheNodes) {
  test::Random random(1);
  std::vector<std::vector<B256>> node_lists{cosets(0, 12, random), cosets(4, 1, random), cosets(3, 5, random),
                                            cosets(2, 4, random), cosets(2, 3, random)};
  node_lists.back().back() = random.b256();  // cosets but for the last node
  for (std::size_t n = 1; n <= MAX_ROUND_POINTS; ++n) {
    node_lists.emplace_back(round_points(n).begin(), round_points(n).end());
  }
  for (const std::vector<B256>& nodes : node_lists) {
    // As many coefficients as nodes keep the degree below the node count, so the values determine
    // the polynomial.
    const std::vector<B256> polynomial = random.vector<B256>(nodes.size());
    std::vector<B256> values(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) values[i] = horner(polynomial, nodes[i]);
    // On a node the factor t - node is zero, so a formula that divides by it would break at the
    // last two points.
    for (const B256& t : {random.b256(), nodes.front(), nodes.back()}) {
      EXPECT_EQ(interpolate(nodes, values, t), horner(polynomial, t)) << nodes.size() << " nodes";
    }
  }
}

TEST(Interpolation, RoundPolynomialsAreGivenAtTheTowerIntegers) {
  test::Random random(2);
  const std::vector<B256> values = random.vector<B256>(MAX_ROUND_POINTS);
  for (std::size_t k = 0; k < values.size(); ++k) {
    EXPECT_EQ(interpolate_round_poly(values, from_tower(TowerB256::from_integer(k))), values[k]);
  }
  // No values stand for the zero polynomial, while 17 are refused.
  EXPECT_EQ(interpolate_round_poly({}, random.b256()), B256::zero());
  EXPECT_THROW(interpolate_round_poly(random.vector<B256>(17), B256::one()), CheckFailure);
}

}  // namespace
}  // namespace zorvek
